#pragma once

#include <map>
#include <optional>
#include <string>

#include "app/hooks/launch_hooks.h"

namespace lumivid::test {

using Variables = std::map<std::string, std::string>;

// An environment holding only `variables`, so a test never depends on the shell it runs in.
inline EnvironmentLookup lookupIn(const Variables& variables) {
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

}  // namespace lumivid::test
