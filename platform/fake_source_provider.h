#pragma once

#include <optional>

#include "platform/source_provider.h"

namespace lumivid {

// Answers with exactly what a test puts in it, or fails with `failure` when set.
class FakeSourceProvider final : public SourceProvider {
public:
    Result<ShareableContent> content() override {
        ++calls;
        if (failure) return *failure;
        return shareable;
    }

    ShareableContent shareable;
    std::optional<Error> failure;
    int calls = 0;
};

}  // namespace lumivid
