#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "app/demo/engine_film_output.h"
#include "app/polish/clock.h"
#include "app/polish/manual_clock.h"
#include "app/polish/toaster.h"
#include "app/render_model/render_runs.h"
#include "app/render_sheet/render_sheet.h"
#include "app/settings/settings_store.h"
#include "pivora/demo_recorder.h"
#include "render_fixtures.h"

namespace lumivid {
namespace {

// Pixels of `filmed` unlike the same pixel of `shown` by more than rounding.
int pixelsUnlike(const QImage& filmed, const QImage& shown) {
    const QImage a = filmed.convertToFormat(QImage::Format_RGB32);
    const QImage b = shown.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size()) return a.width() * a.height();
    int unlike = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                std::abs(qBlue(p) - qBlue(q)) > 2) {
                ++unlike;
            }
        }
    }
    return unlike;
}

// The walkthrough films the Render sheet while it changes face: every frame of the change is the
// window as it shows itself at that moment, the face coming in (fading, growing a touch) and the
// picture of the one leaving where the sheet has them, not somewhere else over the window.
TEST(RenderSheetFilm, EveryFrameOfAChangingFaceIsTheWindowAsItShowsItself) {
    (void)test::demoReel();
    test::TempDir exports;
    SettingsStore store;
    Toaster toaster;
    test::resetRenderChoices(store, exports.path());
    RenderRuns runs;
    // The clock outlives the window: the sheet's animations ask it for the time until they end.
    ManualClock clock;
    ScopedAnimationClock scope(clock);
    QWidget window;
    window.setGeometry(40, 30, 1100, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    RenderSheetServices services;
    services.runs = &runs;
    services.settings = &store;
    services.toaster = &toaster;
    QPointer<RenderSheet> sheet =
        RenderSheet::present(test::sourceWith(test::firstSeconds(1.0)), std::move(services), &window);
    clock.advance(3000);
    QApplication::processEvents();

    test::TempDir film;
    pivora::DemoRecorder::Surroundings surroundings;
    surroundings.windows = [&window] { return QList<QWidget*>{&window}; };
    surroundings.screenScale = [](const QRectF&) { return std::optional<double>(1.0); };
    const QRectF region(QPointF(window.mapToGlobal(QPoint(0, 0))), QSizeF(window.size()));
    auto recorder = pivora::DemoRecorder::create(film.path() / "reel", region, 30, {Qt::white},
                                                 engineFilmOutput(), surroundings);
    ASSERT_TRUE(recorder.ok()) << recorder.error().describe().toStdString();

    // One after the other, as the walkthrough's render goes.
    const struct {
        const char* what;
        bool reduced;
        RenderState to;
    } cases[] = {
        {"set-up to running", false, RenderState::running()},
        {"running to done", false, RenderState::done("/tmp/Demo.mp4")},
        {"done back to set-up", false, RenderState::setup()},
        {"set-up to running, less motion", true, RenderState::running()},
    };
    const QByteArray before = qgetenv("LUMIVID_REDUCED_MOTION");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sheet);
        qputenv("LUMIVID_REDUCED_MOTION", c.reduced ? "1" : "0");
        sheet->view()->job().setState(c.to);
        // Every frame of the change, at the film's own pace, as the faces cross-fade and the sheet
        // takes its new height.
        int filmed = 0;
        for (int frameMs = 0; sheet->view()->isSettling() && frameMs < 3000; frameMs += 33) {
            SCOPED_TRACE(frameMs);
            // The film takes the window as it last painted itself. Painted whole, as the
            // snapshot it is compared with is, so no edge of a part repainted alone differs by
            // a shade of anti-aliasing.
            window.update();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            const auto frame = (*recorder)->compose();
            ASSERT_TRUE(frame);
            EXPECT_EQ(pixelsUnlike(*frame, window.grab().toImage()), 0);
            ++filmed;
            clock.advance(33);
            QApplication::processEvents();
        }
        EXPECT_GT(filmed, 1) << "the faces changed over more than one frame";
        clock.advance(3000);
        QApplication::processEvents();
    }
    qputenv("LUMIVID_REDUCED_MOTION", before);
    if (sheet) sheet->done(Sheet::Rejected);
    clock.advance(3000);
    QApplication::processEvents();
}

}  // namespace
}  // namespace lumivid
