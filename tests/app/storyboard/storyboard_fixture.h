#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor/editor_model.h"
#include "app/polish/clock.h"
#include "core/model/recording_events.h"
#include "core/synthetic/synthetic.h"
#include "editor_harness.h"

namespace lumivid::test {

// A model over the harness's fakes whose thumbnails are frames of the synthetic app (so that
// pictures of the storyboard show something), with the clicks the test asks for, and the
// animations driven by the harness's clock.
class StoryboardFixture : public testing::Test {
protected:
    StoryboardFixture() : animations_(harness.clock) {}

    std::unique_ptr<EditorModel> open(const ProjectSettings& settings = {}, double duration = 30,
                                      const std::vector<double>& clicks = {}, bool ready = true) {
        const std::filesystem::path folder = harness.dir / "reel";
        std::filesystem::create_directories(folder);
        std::filesystem::remove(folder / "events.json");
        if (!clicks.empty()) {
            std::vector<RecordingEvents::Row> rows;
            for (const double t : clicks) rows.push_back({t, 0.4, 0.3});
            const RecordingEvents events(duration, {{0.0, 0.5, 0.5}}, rows);
            std::ofstream(folder / "events.json") << *events.encodeFile();
        }
        ProjectInfo info;
        info.name = "Onboarding";
        info.duration = duration;
        info.width = 1920;
        info.height = 1080;
        info.settings = settings;
        EditorServices services = harness.services();
        services.thumbnails = [](const EditorPictures::ThumbnailBatch& batch) {
            std::map<int, QImage> made;
            for (const int key : batch.keys) made.emplace(key, frameAt(key * 0.25));
            return made;
        };
        auto model = std::make_unique<EditorModel>(Project(folder, info), services);
        harness.present(*model);
        if (!ready) return model;
        harness.settle();
        harness.clock.advance(1000);
        harness.settle();
        harness.forget();
        return model;
    }

    // A small frame of the synthetic app at `t`, as a thumbnail is.
    static QImage frameAt(double t) {
        QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.scale(320.0 / Synthetic::W, 200.0 / Synthetic::H);
        Synthetic::drawApp(painter, 2.0 + t);
        return image;
    }

    // Waits on `done`, letting the event loop run; false when it never came.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    static void saveShot(QWidget* widget, const QString& name) {
        QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
        ASSERT_TRUE(
            widget->grab().toImage().save(QStringLiteral(LUMIVID_SHOTS_DIR "/") + name + QStringLiteral(".png")));
    }

    EditorHarness harness;

private:
    ScopedAnimationClock animations_;
};

// Settings with user splits at `times`: one wide shot between each two.
inline ProjectSettings splitAt(const std::vector<double>& times) {
    ProjectSettings settings;
    settings.splits = times;
    return settings;
}

}  // namespace lumivid::test
