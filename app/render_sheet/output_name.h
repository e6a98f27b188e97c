#pragma once

#include <cstddef>
#include <filesystem>

#include <QString>

#include "core/export/export_format.h"

namespace lumivid {

// The longest file name Linux file systems take, in bytes of its UTF-8 form.
inline constexpr std::size_t kLongestFileNameBytes = 255;

// A text made usable as a file name: "/" and ":" become "-", white space, line breaks and full
// stops are trimmed from both ends, a line break, a tab or another control character left inside
// becomes "-" as well, nothing left gives "Reel", and a long name is cut to
// `maxBytes` bytes of UTF-8 after a whole character (an emoji with its modifiers, a letter with
// its accents), never inside one. Everything else stays as typed.
QString safeName(const QString& name, std::size_t maxBytes = kLongestFileNameBytes);

// What the sheet says under the file name as it is typed, when safeName() changes a character
// the user typed ("/", ":", a line break or a tab inside it): which are written as "-", and the
// name the file gets. Empty while no such character is typed (trimmed ends and a cut of a long
// name go untold).
QString renamedNote(const QString& typed);

// The file a render writes: `fieldText` when the user typed anything at all (even only spaces),
// else `defaultName`; made safe, with room left for the extension, in `folder`, and ".mp4" or
// ".gif" always appended (a typed "clip.mp4" gives "clip.mp4.mp4").
std::filesystem::path renderDestination(const QString& fieldText, const QString& defaultName,
                                        const std::filesystem::path& folder, ExportFormat format);

// The extension a format's files carry, without the dot.
QString fileExtension(ExportFormat format);

}  // namespace lumivid
