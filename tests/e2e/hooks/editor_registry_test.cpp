#include "app/hooks/editor_registry.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumivid {
namespace {

TEST(EditorRegistryTest, HoldsTheNewestModelWithoutKeepingItAlive) {
    EXPECT_EQ(EditorRegistry::current(), nullptr);

    auto first = std::make_unique<QObject>();
    EditorRegistry::store(first.get());
    EXPECT_EQ(EditorRegistry::current(), first.get());

    auto second = std::make_unique<QObject>();
    EditorRegistry::store(second.get());
    EXPECT_EQ(EditorRegistry::current(), second.get());

    // An older model going away leaves the newest in place.
    first.reset();
    EXPECT_EQ(EditorRegistry::current(), second.get());
    EXPECT_EQ(EditorRegistry::currentAs<QObject>(), second.get());

    // The newest going away empties it, even though an older one was stored before.
    second.reset();
    EXPECT_EQ(EditorRegistry::current(), nullptr);
    EXPECT_EQ(EditorRegistry::currentAs<QObject>(), nullptr);
}

}  // namespace
}  // namespace lumivid
