#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "platform/screen_cast/wayland_source_provider.h"

namespace lumivid {
namespace {

// Qt's screens, in pixels, as the displays a Wayland recording may pick: read on the main thread
// whichever thread made the provider, and listed from any.
TEST(WaylandSourceProviderTest, ListsQtsScreensInPixelsAndNoWindows) {
    struct Case {
        const char* what;
        bool madeOnAnotherThread;
    };
    const Case cases[] = {{"made on the main thread", false}, {"made on another thread", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<WaylandSourceProvider> provider;
        if (c.madeOnAnotherThread) {
            std::thread([&] {
                provider = std::make_unique<WaylandSourceProvider>(WaylandSourceProvider::Displays::qtScreensOnly);
            }).join();
        } else {
            provider = std::make_unique<WaylandSourceProvider>(WaylandSourceProvider::Displays::qtScreensOnly);
        }
        // From another thread the list comes once the main thread's loop has run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Result<ShareableContent> content = provider->content();
        while (!content && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            content = provider->content();
        }
        ASSERT_TRUE(content) << content.error().describe();
        const QList<QScreen*> screens = QGuiApplication::screens();
        ASSERT_EQ(content->displays.size(), static_cast<size_t>(screens.size()));
        EXPECT_TRUE(content->windows.empty());
        std::set<uint32_t> ids;
        for (size_t i = 0; i < content->displays.size(); ++i) {
            const DisplayInfo& display = content->displays[i];
            const QScreen& screen = *screens[static_cast<qsizetype>(i)];
            const double ratio = screen.devicePixelRatio();
            EXPECT_EQ(display.frame.size(), (QSizeF(screen.geometry().size()) * ratio).toSize());
            EXPECT_EQ(display.scale, ratio);
            EXPECT_EQ(display.connector, screen.name().toStdString());
            EXPECT_NE(display.id, 0u);
            ids.insert(display.id);
        }
        EXPECT_EQ(ids.size(), content->displays.size());
        EXPECT_EQ(provider->windowFrame(content->displays.front().id), std::nullopt);
    }
}

// The list's first reading, once the main thread's loop has read Qt's screens.
Result<ShareableContent> firstContent(WaylandSourceProvider& provider) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Result<ShareableContent> content = provider.content();
    while (!content && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        content = provider.content();
    }
    return content;
}

// One entry stands for the window the desktop's own dialog chooses, after the displays and the
// size of the first, only where the portal can share windows; the portal is asked once.
TEST(WaylandSourceProviderTest, ListsTheDesktopsWindowChoiceOnlyWhereThePortalSharesWindows) {
    struct Case {
        const char* what;
        std::optional<ScreenCastSources> offered;  // none: no portal on the bus
        bool listed;
    };
    const Case cases[] = {
        {"displays and windows", ScreenCastSource::monitor | ScreenCastSource::window, true},
        {"windows alone", ScreenCastSources(ScreenCastSource::window), true},
        {"displays alone", ScreenCastSources(ScreenCastSource::monitor), false},
        {"no portal", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto asked = std::make_shared<std::atomic<int>>(0);
        WaylandSourceProvider provider(WaylandSourceProvider::Displays::qtScreensOnly,
                                       [asked, offered = c.offered]() -> Result<ScreenCastOffer> {
                                           ++*asked;
                                           if (!offered) return Error(ScreenCastCode::unavailable, "none", "no portal");
                                           return ScreenCastOffer{4, *offered, ScreenCastCursor::metadata};
                                       });
        const Result<ShareableContent> content = firstContent(provider);
        ASSERT_TRUE(content) << content.error().describe();
        ASSERT_FALSE(content->displays.empty());
        if (!c.listed) {
            EXPECT_TRUE(content->windows.empty());
        } else {
            ASSERT_EQ(content->windows.size(), 1u);
            const WindowInfo& chosen = content->windows.front();
            EXPECT_EQ(chosen.id, WaylandSourceProvider::kChosenWindowId);
            EXPECT_TRUE(chosen.chosenByDesktop);
            EXPECT_FALSE(chosen.appName.empty());
            EXPECT_FALSE(chosen.title.empty());
            EXPECT_EQ(chosen.frame, content->displays.front().frame);
            // It has no place on the screen to follow.
            EXPECT_EQ(provider.windowFrame(chosen.id), std::nullopt);
        }
        EXPECT_EQ(provider.content()->windows, content->windows);
        EXPECT_EQ(asked->load(), 1);
    }
}

}  // namespace
}  // namespace lumivid
