/*
 * Tests `applyDelta`, which takes the fields that differ between a before (`from`) and an after
 * (`to`) and writes only those into a target. Each case builds its three settings and the expected
 * result from defaults through small change functions, so it names only the fields it is about.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/model/settings_delta.h"

namespace lumivid {
namespace {

using Change = std::function<void(ProjectSettings&)>;

// Starts from default settings, so a no-op change gives exactly the defaults.
ProjectSettings with(const Change& change) {
    ProjectSettings settings;
    change(settings);
    return settings;
}

TEST(SettingsDelta, OnlyTheFieldsThatChangedAreCarriedOver) {
    // `from` and `to` are the two ends of an edit, `into` is the settings that edit is applied to,
    // and `expected` is what they must become.
    const struct {
        const char* name;
        Change from;
        Change to;
        Change into;
        Change expected;
    } cases[] = {
        {"a changed number replaces the target's", [](ProjectSettings&) {},
         [](ProjectSettings& s) { s.padding = 0.2; }, [](ProjectSettings& s) { s.padding = 0.1; },
         [](ProjectSettings& s) { s.padding = 0.2; }},
        {"a field the change left alone keeps the target's",
         [](ProjectSettings&) {}, [](ProjectSettings& s) { s.padding = 0.2; },
         [](ProjectSettings& s) { s.followCursor = false; },
         [](ProjectSettings& s) {
             s.padding = 0.2;
             s.followCursor = false;
         }},
        {"a list goes over whole", [](ProjectSettings&) {},
         [](ProjectSettings& s) { s.splits = {4, 8}; }, [](ProjectSettings& s) { s.splits = {1}; },
         [](ProjectSettings& s) { s.splits = {4, 8}; }},
        {"an end trim taken away is taken away", [](ProjectSettings& s) { s.trimEnd = 9; },
         [](ProjectSettings&) {}, [](ProjectSettings& s) { s.trimEnd = 5; }, [](ProjectSettings&) {}},
        {"unknown keys travel too", [](ProjectSettings&) {},
         [](ProjectSettings& s) { s.unknownKeys = R"({"x":1})"; }, [](ProjectSettings&) {},
         [](ProjectSettings& s) { s.unknownKeys = R"({"x":1})"; }},
        {"no change, nothing carried", [](ProjectSettings& s) { s.shadow = 0.3; },
         [](ProjectSettings& s) { s.shadow = 0.3; }, [](ProjectSettings& s) { s.shadow = 0.9; },
         [](ProjectSettings& s) { s.shadow = 0.9; }},
    };
    // In "an end trim taken away", `trimEnd` goes from 9 back to the default, so the target's 5 is
    // also reset to the default: a removal is carried over like any other change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings into = with(c.into);
        // The target comes first and is changed in place; `from` and `to` are only read.
        applyDelta(into, with(c.from), with(c.to));
        // The whole settings are compared, so a field changed that should not have been also fails
        // the case.
        EXPECT_EQ(into, with(c.expected));
    }
}

}  // namespace
}  // namespace lumivid
