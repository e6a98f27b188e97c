#pragma once

#include <optional>

#include "platform/screen/source_provider.h"

namespace lumivid {

// Answers with exactly what a test puts in it, or fails with `failure` when set. A window's
// frame is looked up in `shareable`; `failure` makes the window unknown too.
class FakeSourceProvider final : public SourceProvider {
public:
    Result<ShareableContent> content() override {
        ++calls;
        if (failure) return *failure;
        return shareable;
    }
    std::optional<QRect> windowFrame(std::uint32_t windowId) override {
        ++frameCalls;
        if (failure) return std::nullopt;
        for (const WindowInfo& window : shareable.windows) {
            if (window.id == windowId) return window.frame;
        }
        return std::nullopt;
    }

    ShareableContent shareable;
    std::optional<Error> failure;
    int calls = 0;       // of content()
    int frameCalls = 0;  // of windowFrame()
};

}  // namespace lumivid
