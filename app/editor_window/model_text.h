#pragma once

#include <QString>

#include <string_view>

#include "core/model/time_format.h"

namespace lumivid {

// A text of the engine's (a Look's name, a preset's, a choice's label) as the interface shows it.
inline QString modelText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A time as the transport bar and the Speed section show it, in the engine's timecode form.
inline QString timecodeText(double seconds) { return QString::fromStdString(timecode(seconds)); }

}  // namespace lumivid
