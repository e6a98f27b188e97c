/*
 * Shows a render while it runs, reading every figure from the shared RenderJob and changing
 * nothing in it except through Stop. The preview carries two dark chips, the frame counter on the
 * left and the lit RENDER light on the right, with the film strip under it and then a status row
 * of percent, export label, time left and Stop. Each figuresChanged report from the job refreshes
 * the counter, the preview frame, the film progress and the percent. A one-second timer works out
 * the time left on its own from the time since the job started. The Preview keeps one scaled copy
 * of the latest frame and repaints only from that copy.
 */
#include "app/render_sheet/running_face.h"

#include <chrono>

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/polish/motion.h"
#include "app/render_model/render_job.h"
#include "app/render_sheet/film_progress.h"
#include "app/render_sheet/render_texts.h"
#include "app/render_sheet/sheet_parts.h"
#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/numeric_text.h"
#include "app/theme/plain_label.h"
#include "app/theme/tally_light.h"

namespace lumivid {

namespace {

// One radius serves the film fill, the picture clip and the hairline edge, so the three line up at
// the corners.
constexpr qreal kPreviewRadius = 8.0;
constexpr qreal kChipHeight = 20.0;
constexpr qreal kChipPadding = 7.0;
// How far the chips sit in from the preview's edges, on all four sides.
constexpr qreal kChipInset = 8.0;
constexpr qreal kChipRadius = 4.0;

// A dark chip laid over the preview.
class Chip : public QWidget {
public:
    explicit Chip(QWidget* parent) : QWidget(parent) {
        // The widget's own background stays clear, so the preview shows through around the rounded
        // corners of the chip.
        setAttribute(Qt::WA_TranslucentBackground);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(int(kChipPadding), 0, int(kChipPadding), 0);
        row->setSpacing(6);
        setFixedHeight(int(kChipHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // int(0.6 * 255) is 153, so the chip is black at about 60% opacity over the picture.
        painter.setBrush(QColor(0, 0, 0, int(0.6 * 255)));
        painter.drawRoundedRect(QRectF(rect()), kChipRadius, kChipRadius);
    }
};

// "RENDER" in wide-spaced capitals.
QFont renderWordFont() {
    QFont font = monoFont(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return font;
}

}  // namespace

// The frame being written on film black, a spinner until the first one arrives. The frames come
// already made small by the export; this only draws them.
class RunningFace::Preview : public QWidget {
public:
    explicit Preview(QWidget* parent) : QWidget(parent) {
        setFixedHeight(previewHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Each frame of the animator repaints the preview, which redraws the arc at its new angle.
        spin_.setOnFrame([this] { update(); });
        // The value runs from 0 to 1 over one second and starts over, so the arc makes one full
        // turn each second.
        spin_.repeatForever(0.0, 1.0, Animation::linear(1.0), Animator::Repeat::restart);
    }

    void setFrame(const QImage& frame) {
        // An image with the same cacheKey holds the same data, so the job handing back the frame
        // already shown keeps the cached drawing.
        if (frame.cacheKey() == frame_.cacheKey()) return;
        frame_ = frame;
        // Once a real frame has arrived the arc is no longer drawn, so its animator is stopped
        // rather than left repainting.
        if (!frame_.isNull() && spin_.isRunning()) spin_.stop();
        stale_ = true;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRectF box(rect());
        if (frame_.isNull()) {
            painter.setRenderHint(QPainter::Antialiasing);
            paintFilmPicture(painter, box, frame_, kPreviewRadius);
            // A small spinning arc where the picture will be.
            const QRectF ring(box.center() - QPointF(9, 9), QSizeF(18, 18));
            painter.setPen(QPen(Ink::text3(), 2.0, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, and negative angles run clockwise.
            // At a value of 0.25 the start is -90°, or -1440, and the 270° span leaves a quarter
            // gap that turns with it.
            painter.drawArc(ring, int(-spin_.value() * 360 * 16), 270 * 16);
            paintHairlineEdge(painter, box, kPreviewRadius);
            return;
        }
        // Each frame is scaled and framed once, when it arrives; what repaints the preview
        // in between (the chips, the light over it) only copies the part it needs.
        // The same memory serves every frame: a large picture made and let go ten times a second
        // would cost every thread of the render its share of the memory bookkeeping.
        const qreal scale = devicePixelRatioF();
        // The buffer is sized in device pixels. For example, 600×250 at a ratio of 2 gives
        // 1200×500.
        const QSize pixels = (QSizeF(size()) * scale).toSize();
        // A new buffer is made only when the size or the pixel ratio changes, and that also forces
        // a redraw into it.
        if (drawn_.size() != pixels) {
            drawn_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            // With the ratio set, the buffer can be painted in the same logical coordinates as the
            // widget, so box needs no scaling.
            drawn_.setDevicePixelRatio(scale);
            stale_ = true;
        }
        if (stale_) {
            stale_ = false;
            // Clearing to transparent first keeps the area outside the rounded shape clear, with
            // no remains of the previous frame.
            drawn_.fill(Qt::transparent);
            QPainter picture(&drawn_);
            picture.setRenderHint(QPainter::Antialiasing);
            paintFilmPicture(picture, box, frame_, kPreviewRadius);
            paintHairlineEdge(picture, box, kPreviewRadius);
        }
        const QRect dirty = event->rect();
        // The target is in logical pixels and the source in device pixels. For example, a dirty
        // 10×10 at (20,30) with a ratio of 2 copies the buffer's 20×20 at (40,60).
        painter.drawImage(dirty, drawn_, QRectF(QPointF(dirty.topLeft()) * scale, QSizeF(dirty.size()) * scale));
    }

private:
    QImage frame_;
    QImage drawn_;
    // Starts true so that the first paint with a frame always fills the buffer.
    bool stale_ = true;
    Animator spin_{0.0};
};

RunningFace::RunningFace(std::shared_ptr<RenderJob> job, const ExportOptions& options, QWidget* parent)
    : QWidget(parent), job_(std::move(job)) {
    setObjectName(QStringLiteral("runningFace"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    preview_ = new Preview(this);
    // This layout sits on the preview itself. The stretch under the chip row holds the chips along
    // its top edge.
    auto* overlay = new QVBoxLayout(preview_);
    overlay->setContentsMargins(int(kChipInset), int(kChipInset), int(kChipInset), int(kChipInset));
    auto* chips = new QHBoxLayout;
    auto* counter = new Chip(preview_);
    // Figures that change many times a second are drawn where they stand, without asking the
    // layout for room each time.
    auto* counterText = new NumericText(QString(), counter);
    counterText->setFont(monoFont(10.5, QFont::DemiBold));
    counterText->setColor(Ink::text());
    counterText->setObjectName(QStringLiteral("frameCounter"));
    counter->layout()->addWidget(counterText);
    chips->addWidget(counter);
    chips->addStretch(1);
    auto* light = new Chip(preview_);
    auto* tally = new TallyLight(7, light);
    // The light is switched on once and stays on for as long as this face exists.
    tally->setOn(true);
    light->layout()->addWidget(tally);
    light->layout()->addWidget(plainLabel(QStringLiteral("RENDER"), renderWordFont(), Ink::text(), light));
    chips->addWidget(light);
    overlay->addLayout(chips);
    overlay->addStretch(1);
    column->addWidget(preview_);

    film_ = new FilmProgress(this);
    film_->setFixedHeight(14);
    column->addWidget(film_);

    auto* status = new QHBoxLayout;
    percent_ = new NumericText(QString(), this);
    percent_->setFont(monoFont(13, QFont::DemiBold));
    percent_->setColor(Ink::text());
    percent_->setAnimation(Motion::snappy());
    percent_->setObjectName(QStringLiteral("percent"));
    status->addWidget(percent_);
    status->addWidget(
        plainLabel(QString::fromStdString(options.label()), monoFont(11, QFont::Medium), Ink::text3(), this));
    status->addStretch(1);
    timeLeft_ = new NumericText(QString(), this);
    timeLeft_->setFont(monoFont(11, QFont::Medium));
    timeLeft_->setColor(Ink::text2());
    timeLeft_->setObjectName(QStringLiteral("timeLeft"));
    status->addWidget(timeLeft_);
    stop_ =
        new DarkButton(QStringLiteral("Stop"), {DarkButtonStyle::Kind::secondary, DarkButtonStyle::Size::small}, this);
    stop_->setObjectName(QStringLiteral("stopButton"));
    stop_->setToolTip(QStringLiteral("Stops rendering and removes the unfinished file (Esc)"));
    // Stop only asks the job to stop; this face does not change itself in answer.
    connect(stop_, &DarkButton::clicked, this, [this] { job_->stop(); });
    status->addWidget(stop_);
    column->addLayout(status);

    // The percent and the counter are shown at once, so a job already under way shows its figures
    // before its next report.
    percent_->showText(RenderTexts::percent(job_->progress()));
    counterText->showText(RenderTexts::frameCounter(job_->frameIndex(), job_->frameTotal()));
    // counterText sits inside a chip on the preview, which this widget owns, so the pointer
    // captured here lives as long as the connection does.
    connect(job_.get(), &RenderJob::figuresChanged, this, [this, counterText] {
        counterText->showText(RenderTexts::frameCounter(job_->frameIndex(), job_->frameTotal()));
        showFigures();
    });
    showFigures();
    // The estimate moves once a second on its own, not with every report of the render.
    timeLeft_->showText(RenderTexts::timeLeft(job_->progress(), 0.0));
    showTimeLeft();
    // The interval is 1000 ms, so the estimate is worked out again once a second.
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &RunningFace::showTimeLeft);
    tick_.start();
}

void RunningFace::showFigures() {
    preview_->setFrame(job_->frame());
    film_->setProgress(job_->progress());
    const QString percent = RenderTexts::percent(job_->progress());
    // Only a change in the whole percent reaches the label, so reports that stay within the same
    // percent leave it alone.
    if (percent != percent_->text()) percent_->setText(percent);
}

void RunningFace::showTimeLeft() {
    // A duration<double> counts seconds, so count() gives time such as 12.5 since the job started.
    const std::chrono::duration<double> elapsed = RenderJob::Clock::now() - job_->started();
    const QString left = RenderTexts::timeLeft(job_->progress(), elapsed.count());
    // The estimate is passed on only when its text has changed.
    if (left != timeLeft_->text()) timeLeft_->showText(left);
}

QString RunningFace::frameCounterText() const {
    // No member holds the counter, so it is found by the object name the constructor gave it.
    return findChild<NumericText*>(QStringLiteral("frameCounter"))->text();
}

}  // namespace lumivid
