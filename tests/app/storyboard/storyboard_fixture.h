#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <algorithm>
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
#include "support/wait_until.h"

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
        info.width = source.width();
        info.height = source.height();
        info.settings = settings;
        EditorServices services = harness.services();
        services.thumbnails = [shape = source](const EditorPictures::ThumbnailBatch& batch) {
            std::map<int, QImage> made;
            for (const int key : batch.keys) made.emplace(key, frameAt(key * 0.25, shape));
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

    // A small frame of the synthetic app at `t` in a recording of `shape`, as a thumbnail is:
    // the app fills it and its sides are cropped, as a window of that shape would show it.
    static QImage frameAt(double t, QSize shape = {1920, 1080}) {
        const QSize size = shape.scaled(320, 320, Qt::KeepAspectRatio);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        const double scale = std::max(double(size.width()) / Synthetic::W, double(size.height()) / Synthetic::H);
        painter.translate((size.width() - Synthetic::W * scale) / 2, (size.height() - Synthetic::H * scale) / 2);
        painter.scale(scale, scale);
        Synthetic::drawApp(painter, 2.0 + t);
        return image;
    }


    static void saveShot(QWidget* widget, const QString& name) {
        QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
        ASSERT_TRUE(
            widget->grab().toImage().save(QStringLiteral(LUMIVID_SHOTS_DIR "/") + name + QStringLiteral(".png")));
    }

    EditorHarness harness;
    // The recording's size in pixels; its shape is the cards' picture's.
    QSize source{1920, 1080};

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
