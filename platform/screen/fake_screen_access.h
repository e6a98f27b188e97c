#pragma once

#include <optional>

#include "platform/screen/screen_access.h"

namespace lumivid {

// Says what the test sets; request() may change the answer as a user granting access would.
class FakeScreenAccess final : public ScreenAccess {
public:
    bool preflight() override {
        ++preflights;
        return allowed;
    }
    bool request() override {
        ++requests;
        if (allowOnRequest) allowed = *allowOnRequest;
        return allowed;
    }
    bool tellsPointer() const override { return pointerTold; }

    bool allowed = true;
    std::optional<bool> allowOnRequest;
    bool pointerTold = true;  // a desktop that tells where the pointer is
    int preflights = 0;
    int requests = 0;
};

}  // namespace lumivid
