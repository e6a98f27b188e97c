#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/common/error.h"

namespace lumivid {

// Bytes an ordinary user may still write on the disk holding a path, or nothing when that
// cannot be read. The recorder asks before a recording and while it runs; tests hand in their own.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;

// The desktop's probe: the disk of `path`, or of its nearest folder that exists.
std::optional<std::uint64_t> freeSpaceOn(const std::filesystem::path& path);

// "312 MB", "1.4 GB": sizes as a file manager shows them.
QString sizeInWords(std::uint64_t bytes);

// Whether an error of the movie writer or of a file write means the disk is full.
bool isDiskFull(const Error& error);

// Why a recording cannot be written into the library at `root`, in the user's words ("Lumivid
// can’t write to ~/Videos/Lumivid: the disk is full."), with the technical cause; nothing when
// it can. The folder is made when missing, as the first recording makes it. Less than
// `floorBytes` free counts as full: a recording would stop within seconds.
std::optional<Error> cannotRecordInto(const std::filesystem::path& root, const FreeSpaceProbe& freeSpace,
                                      std::uint64_t floorBytes);

// Why a recording cannot start when the disk of `root` has not said within `waitedMs` whether
// it can take one (a network folder whose server is gone): "Lumivid can’t write to
// ~/Videos/Lumivid: the disk didn’t answer within 3 seconds."
Error unansweredDisk(const std::filesystem::path& root, std::int64_t waitedMs);

// "Lumivid can’t write to ~/Videos/Lumivid: the disk is full." for `root` and a reason.
QString cannotWriteMessage(const std::filesystem::path& root, const QString& reason);

// A path with the home folder written "~".
QString shownPath(const std::filesystem::path& path);

}  // namespace lumivid
