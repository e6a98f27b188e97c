#pragma once

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/storyboard/scrubber.h"
#include "app/theme/app_look.h"
#include "app/theme/tip_placement.h"
#include "editor_harness.h"
#include "widget_support.h"

namespace lumivid::test {

// A scrubber over a model with fakes, on a dark window driven by a hand clock. The axis is
// `axis` points wide, so a 60 s reel on the default 600 gives 10 points a second.
class ScrubberStage {
public:
    static constexpr int kTop = 44;

    explicit ScrubberStage(const ProjectSettings& settings = {}, double duration = 60, int axis = 600)
        : stage_(QSize(axis + 2 * Scrubber::kSideInset, kTop + Scrubber::kHeight + 12)) {
        // Tips and type as the application shows them.
        AppLook::install();
        model = harness.openReady(settings, duration);
        scrubber = new Scrubber(*model, model->clock(), stage_.window());
        scrubber->setGeometry(0, kTop, axis + 2 * Scrubber::kSideInset, Scrubber::kHeight);
        stage_.show();
    }

    EditorHarness harness;
    std::unique_ptr<EditorModel> model;
    Scrubber* scrubber = nullptr;

    Stage& stage() { return stage_; }

    // The point at source time `seconds` on the track's line, or on a handle's box.
    QPoint trackAt(double seconds) const { return {int(std::lround(scrubber->xOf(seconds))), 22}; }
    QPoint handleAt(double seconds) const { return {int(std::lround(scrubber->xOf(seconds))), 30}; }

    void press(QPoint at) { QTest::mousePress(scrubber, Qt::LeftButton, {}, at); }
    void moveTo(QPoint at) { QTest::mouseMove(scrubber, at); }
    void release(QPoint at) { QTest::mouseRelease(scrubber, Qt::LeftButton, {}, at); }
    // Presses handle `index`, drags it through `stops` (source seconds) and lets go at the last.
    void dragHandle(int index, std::initializer_list<double> stops) {
        const QPoint start = handleAt(scrubber->boundaries().at(std::size_t(index)));
        press(start);
        QPoint at = start;
        for (const double t : stops) {
            at = handleAt(t);
            moveTo(at);
        }
        release(at);
    }

    // The tip the application shows for the pointer resting at `at`, or an empty text.
    QString tipAt(QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, scrubber->mapToGlobal(at));
        QApplication::sendEvent(scrubber, &help);
        const QLabel* tip = TipPlacement::shownTip();
        return tip != nullptr ? tip->text() : QString();
    }

    // The window as a person sees it, with the tip on screen (a window of its own) painted in.
    QImage picture() {
        QApplication::processEvents();
        const QImage window = stage_.grab();
        QLabel* tip = TipPlacement::shownTip();
        if (tip == nullptr) return window;
        const QPoint tipAt = tip->mapToGlobal(QPoint(0, 0)) - stage_.window()->mapToGlobal(QPoint(0, 0));
        // A tip may reach past the window's edge, as it does on a screen.
        const QRect all = window.rect().united(QRect(tipAt, tip->size()));
        QImage image(all.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.drawImage(-all.topLeft(), window);
        painter.drawImage(tipAt - all.topLeft(), tip->grab().toImage());
        return image;
    }
    void save(const QString& name) {
        QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
        ASSERT_TRUE(picture().save(QStringLiteral(LUMIVID_SHOTS_DIR "/scrubber-") + name + QStringLiteral(".png")));
    }

private:
    Stage stage_;
};

}  // namespace lumivid::test
