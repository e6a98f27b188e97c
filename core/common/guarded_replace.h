#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/error.h"

namespace lumivid {

// What replaceIfUnchanged did.
struct GuardedReplace {
    enum class Kind {
        // The file holds the new bytes (a missing file was made).
        replaced,
        // The file held something `expected` turned down; it was left as it was and `current`
        // holds what it held.
        changed,
        // Another program is writing the file just now; nothing was written. Try again shortly.
        busy,
    };
    Kind kind = Kind::replaced;
    // The file's bytes as found, when `changed`; empty otherwise.
    std::optional<std::string> current;
};

// Replaces the file at `target` with `bytes`, as writeFileAtomically does (a reader sees the old
// file or the new one, a link is written through, the file keeps its permission bits), but only
// while the file there holds what `expected` accepts, checked at the moment of replacing: a
// program that rewrites the file in place, or renames another file over it, while this runs is
// never overwritten, and its write lands in the file at `target`.
//
// `expected` gets the file's whole content (files over `maxBytes` are refused with an error);
// an empty one accepts anything. It runs while the file is held, when a program opening the file
// to write waits for it: it should be quick, and must not write the file itself. A missing file
// is made (`expected` is not asked), unless another program makes one first.
// Errors are failures of the file system (a full disk, no permission, not a regular file); on
// every outcome the target is whole and no temporary is left beside it.
//
// `beforeSwap` runs just before each try at putting the new file in the target's place (a test
// makes another program's write or rename land in that last moment with it).
Result<GuardedReplace> replaceIfUnchanged(const std::filesystem::path& target, std::string_view bytes,
                                          const std::function<bool(std::string_view current)>& expected,
                                          std::uintmax_t maxBytes, const std::function<void()>& beforeSwap = {});

}  // namespace lumivid
