#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/theme/app_look.h"
#include "core/shots/storyboard.h"
#include "editor_harness.h"
#include "widget_support.h"

namespace lumivid::test {

// A reel of 30 s with one shot of each kind: 0–5 wide, 5–10 zoomed ×2, 10–15 wide, 15–18 cut,
// 18–20 wide, 20–25 at 4×, 25–30 wide.
inline ProjectSettings mixedReel(const std::function<void(ProjectSettings&)>& more = {}) {
    return settingsWith([&](ProjectSettings& s) {
        s.zooms = {ZoomSegment{Uuid::random(), 5, 10, 2.0}};
        s.cuts = {CutSegment{Uuid::random(), 15, 18}};
        s.speeds = {SpeedSegment{Uuid::random(), 20, 25, 4.0}};
        s.splits = {18};
        if (more) more(s);
    });
}

// The user's motion setting, and whether a part coming into view slides as it fades with it.
struct MotionCase {
    bool reduced;
    bool slides;
};
inline constexpr MotionCase kMotionCases[] = {{false, true}, {true, false}};

// An open reel and a dark window to show the side panel's parts on, with hand-driven clocks
// for the model's timers and for the animations.
class PanelFixture : public ::testing::Test, public EditorHarness {
protected:
    explicit PanelFixture(QSize size = {304, 640}) : stage_(size) { AppLook::install(); }
    ~PanelFixture() override {
        if (model_) model_->close();
    }

    EditorModel& openReel(const ProjectSettings& settings = mixedReel(), double duration = 30) {
        if (model_) model_->close();
        model_ = openReady(settings, duration);
        return *model_;
    }
    EditorModel& model() { return *model_; }

    // Selects the shot at `at` as a click on its card does, without moving the playhead.
    Shot selectAt(double at) {
        const std::optional<Shot> shot = Storyboard::shot(at, model_->shots());
        EXPECT_TRUE(shot);
        model_->select(shot, false);
        QApplication::processEvents();
        return *shot;
    }

    // Opens a reel and shows `view` of it on the stage, in place of the one before.
    template <typename View>
    View& showView(std::unique_ptr<View>& view, const ProjectSettings& settings, QSize size) {
        view.reset();
        openReel(settings);
        view = std::make_unique<View>(model(), stage_.window());
        view->setGeometry(QRect(QPoint(0, 0), size));
        stage_.show();
        return *view;
    }

    // Lets animations run to their end.
    void settleMotion() {
        for (int i = 0; i < 120; ++i) stage_.advance(16);
    }

    static void save(QWidget* widget, const QString& name) {
        QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
        ASSERT_TRUE(widget->grab().toImage().save(QStringLiteral(LUMIVID_SHOTS_DIR "/%1.png").arg(name)));
    }

    // The model outlives the widgets that observe it.
    std::unique_ptr<EditorModel> model_;
    Stage stage_;
};

}  // namespace lumivid::test
