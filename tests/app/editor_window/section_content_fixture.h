#pragma once

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QPainter>

#include "app/editor/editor_model.h"
#include "app/editor_window/look_tile.h"
#include "core/looks/look.h"
#include "app/theme/panel_slider_row.h"
#include "editor/editor_harness.h"
#include "support/temp_dir.h"
#include "widget_support.h"

namespace lumivid::test {

// What the reel behind a side-panel section holds beyond its settings.
struct ReelContents {
    bool hasCamera = false;
    bool cameraFile = false;
    std::vector<RecordingEvents::Row> cursor{};
    std::vector<RecordingEvents::Row> clicks{};
    // The desktop picture the editor finds when it opens.
    bool wallpaper = false;
    double duration = 30;
    // The desktop drew the pointer into the picture and told nothing of its place.
    bool pointerInPicture = false;
    // Spoils the pointer log once it is written (too large, unreadable, damaged).
    std::function<void(const std::filesystem::path& events)> spoilLog = {};
    // The camera was switched on for the recording, but none was found.
    bool cameraNotFound = false;
};

// An open reel over the harness's fakes, settled (first build, thumbnails and Look previews
// done), with a dark stage to put a section's content on.
class SectionFixture {
public:
    explicit SectionFixture(const ProjectSettings& settings = {}, const ReelContents& contents = {},
                            QSize stage = {304, 640})
        : stage(stage) {
        const std::filesystem::path folder = harness.dir / "reel";
        std::filesystem::create_directories(folder);
        if (!contents.cursor.empty() || !contents.clicks.empty() || contents.pointerInPicture) {
            RecordingEvents events(contents.duration, contents.cursor, contents.clicks);
            events.pointerInPicture = contents.pointerInPicture;
            writeFile(folder / "events.json", *events.encodeFile());
        }
        if (contents.spoilLog) contents.spoilLog(folder / "events.json");
        if (contents.cameraFile) writeFile(folder / "camera.mov", "not a movie");
        ProjectInfo info;
        info.name = "Onboarding";
        info.duration = contents.duration;
        info.width = 1920;
        info.height = 1080;
        info.hasCamera = contents.hasCamera;
        info.cameraNotFound = contents.cameraNotFound;
        info.settings = settings;
        EditorServices services = harness.services();
        // Previews that look like their Looks, so the pictures of the section can be judged:
        // the Look's own backdrop around a dark frame the size its padding leaves.
        services.lookPreviews = [this](const EditorPictures::LookPreviewRequest& request) {
            harness.lookRequests.push_back(request.time);
            std::map<std::string, QImage> previews;
            for (const Look& look : Look::all()) {
                QImage image(160, 90, QImage::Format_RGB32);
                QPainter painter(&image);
                painter.fillRect(image.rect(), LookTile::placeholderBrush(look, QRectF(image.rect())));
                const qreal margin = look.padding * 90 * 1.4;
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setBrush(QColor(0x22, 0x20, 0x2C));
                painter.setPen(Qt::NoPen);
                painter.drawRoundedRect(QRectF(image.rect()).adjusted(margin, margin, -margin, -margin),
                                        look.cornerRadius / 5, look.cornerRadius / 5);
                painter.end();
                previews.emplace(look.name, image);
            }
            return previews;
        };
        if (contents.wallpaper) {
            services.wallpaper = [] {
                QImage picture(64, 36, QImage::Format_RGB32);
                picture.fill(QColor(0x3B, 0x4A, 0x6B));
                return picture;
            };
        }
        model = std::make_unique<EditorModel>(Project(folder, info), services);
        harness.present(*model);
        harness.settle();
        harness.clock.advance(1000);
        harness.settle();
        harness.forget();
    }
    ~SectionFixture() {
        if (model) model->close();
    }

    // Puts `content` on the stage (as wide as the side panel) with the side panel's 16 at each
    // side, and shows it.
    void place(QWidget* content) {
        content->setParent(stage.window());
        content->move(16, 8);
        stage.show();
        fit(content);
    }
    // Gives `content` the height it asks for now at that width.
    void fit(QWidget* content) {
        QApplication::processEvents();
        const int width = stage.window()->width() - 32;
        content->resize(width,
                        content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height());
        QApplication::processEvents();
    }

    void saveShot(const char* name) {
        QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
        EXPECT_TRUE(stage.grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/") + QLatin1String(name)));
    }

    EditorHarness harness;
    Stage stage;
    std::unique_ptr<EditorModel> model;
};

// The point of a slider's track at `fraction` of its length.
inline QPoint trackPoint(const ValueSlider& slider, double fraction) {
    const QRectF track = slider.trackRect();
    return QPointF(track.left() + fraction * track.width(), track.center().y()).toPoint();
}

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A drag along the slider as a hand makes it, pausing at `steps` (fractions of the track); the
// check runs after each step with the button still down.
template <typename Check>
void dragSlider(ValueSlider& slider, const std::vector<double>& steps, Check&& whileHeld) {
    sendMouse(&slider, QEvent::MouseButtonPress, trackPoint(slider, steps.front()), Qt::LeftButton);
    whileHeld();
    for (std::size_t i = 1; i < steps.size(); ++i) {
        sendMouse(&slider, QEvent::MouseMove, trackPoint(slider, steps[i]), Qt::LeftButton);
        whileHeld();
    }
    sendMouse(&slider, QEvent::MouseButtonRelease, trackPoint(slider, steps.back()), Qt::NoButton);
}

inline void dragSlider(ValueSlider& slider, const std::vector<double>& steps) {
    dragSlider(slider, steps, [] {});
}

}  // namespace lumivid::test
