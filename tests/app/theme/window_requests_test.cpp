#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QRegion>
#include <QWidget>

#include "app/theme/window_requests.h"

namespace lumivid {
namespace {

// What Qt says while a request runs.
class HeardWarnings {
public:
    HeardWarnings() {
        heard().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            heard().push_back(text.toStdString());
        });
    }
    ~HeardWarnings() { qInstallMessageHandler(previous_); }
    HeardWarnings(const HeardWarnings&) = delete;
    HeardWarnings& operator=(const HeardWarnings&) = delete;

    static std::vector<std::string>& heard() {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

// On a platform without window shapes or stacking (the tests' offscreen one), a shown window is
// neither shaped nor raised, so nothing lands on standard error; child widgets, which Qt shapes
// and stacks itself, still are.
TEST(WindowRequests, AskThePlatformOnlyForWhatItCanDo) {
    ASSERT_FALSE(platformShapesWindows()) << "these tests run on the offscreen platform";
    ASSERT_FALSE(platformStacksWindows());
    struct RequestCase {
        std::string name;
        bool window;
        QRegion mask;
    };
    const std::vector<RequestCase> cases{
        {"a window shaped", true, QRegion(0, 0, 40, 40, QRegion::Ellipse)},
        {"a window's shape cleared", true, QRegion()},
        {"a child shaped", false, QRegion(0, 0, 40, 40, QRegion::Ellipse)},
        {"a child's shape cleared", false, QRegion()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(120, 80);
        auto* below = new QWidget(&window);
        auto* child = new QWidget(&window);
        below->setGeometry(0, 0, 60, 60);
        child->setGeometry(0, 0, 60, 60);
        child->setMask(QRegion(0, 0, 10, 10));
        window.show();
        QWidget& target = c.window ? window : *child;
        {
            const HeardWarnings warnings;
            setWindowMask(target, c.mask);
            raiseWindow(c.window ? window : *below);
            EXPECT_TRUE(HeardWarnings::heard().empty()) << HeardWarnings::heard().front();
        }
        if (!c.window) {
            EXPECT_EQ(child->mask(), c.mask) << "a child takes its shape";
            EXPECT_EQ(window.childAt(5, 5), below) << "a raised child comes to the front";
        }
    }
}

}  // namespace
}  // namespace lumivid
