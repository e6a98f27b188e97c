#pragma once

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/editor_window/editor_assembly.h"
#include "app/editor_window/editor_view.h"
#include "app/polish/clock.h"
#include "app/render_model/render_runs.h"
#include "editor_harness.h"

namespace lumivid::test {

// The editor window over the harness's model, in a shown and active window of the main
// window's size. Its animations run on the harness's clock, so a test lets them finish by
// advancing it.
class EditorWindowTest : public ::testing::Test, public EditorHarness {
protected:
    EditorWindowTest() : animations_(clock) {}
    ~EditorWindowTest() override {
        view.reset();
        if (model) model->close();
    }

    // The window alone, with places kept for the side panel and the storyboard; `whole` puts
    // the real ones in, as the application does.
    void openView(const ProjectSettings& settings = {}, double duration = 30, bool whole = false) {
        model = openReady(settings, duration);
        view.reset(whole ? assembleEditor(*model, toaster, *store, runs)
                         : new EditorView(*model, toaster, *store, runs));
        view->resize(1320, 840);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    // Runs the model's held work and lets every animation come to rest.
    void settleAll() {
        settle();
        clock.advance(2000);
        QApplication::processEvents();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view.get(), key, modifiers);
    }
    static void saveShot(QWidget* widget, const char* name) {
        QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
        widget->grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/") + QString::fromLatin1(name));
    }

    // Where the Render sheet's renders run, as the application hands in its own.
    RenderRuns runs;
    std::unique_ptr<EditorModel> model;
    std::unique_ptr<EditorView> view;

private:
    ScopedAnimationClock animations_;
};

// A 30 s reel in shots cut at each of `splits`, with `more` changed besides.
inline ProjectSettings shotsAt(std::vector<double> splits, const std::function<void(ProjectSettings&)>& more = {}) {
    return settingsWith([&](ProjectSettings& s) {
        s.splits = std::move(splits);
        if (more) more(s);
    });
}

}  // namespace lumivid::test
