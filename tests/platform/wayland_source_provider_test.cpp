#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "platform/wayland_source_provider.h"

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

}  // namespace
}  // namespace lumivid
