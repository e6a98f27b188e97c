/*
 * Builds the library's first-run view as one centred column: a film-strip illustration, the "Your
 * first reel" heading, three numbered steps, and the Record and "Import a Video" buttons. Only the
 * third step is rewritten after construction. stopStep composes it from the stop key and the desk
 * facts, and setRecorderKey and setDesk each store their value and then rebuild that step from
 * both stored values. Button clicks are passed on unchanged as the recordRequested and
 * importRequested signals.
 */
#include "app/library/empty_library_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/library/numbered_steps.h"
#include "app/theme/dark_button.h"
#include "app/theme/film_band.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/platform_keys.h"
#include "app/theme/tally_light.h"

namespace lumivid {

namespace {

// The band's size is also the widget's fixed size, and the frame layout and the light's position
// are computed from it.
constexpr QSizeF kBand{380, 120};
constexpr QSizeF kFrame{104, 70};
constexpr qreal kFrameGap = 10;

// The film strip with its three frames; the middle frame's light is a live tally light.
class FilmIllustration final : public QWidget {
public:
    // The light is centred on the band, which is also the middle frame's centre (190, 60). The
    // light therefore sits inside the lit frame without being laid out against it.
    explicit FilmIllustration(QWidget* parent) : QWidget(parent) {
        setFixedSize(kBand.toSize());
        auto* light = new TallyLight(12, this);
        light->setOn(true);
        const QSize hint = light->sizeHint();
        light->setGeometry(QRect(
            QPoint(int(kBand.width() / 2 - hint.width() / 2.0), int(kBand.height() / 2 - hint.height() / 2.0)), hint));
    }

    // Centres the three frames with kFrameGap between them. The row is 3·104 + 2·10 = 332 wide, so
    // frame 0 starts at (380 − 332) / 2 = 24, frame 1 at 138 and frame 2 at 252, all at y = (120 −
    // 70) / 2 = 25.
    static QRectF frameRect(int i) {
        const qreal total = 3 * kFrame.width() + 2 * kFrameGap;
        const qreal left = (kBand.width() - total) / 2 + i * (kFrame.width() + kFrameGap);
        return QRectF(QPointF(left, (kBand.height() - kFrame.height()) / 2), kFrame);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath band;
        band.addRoundedRect(QRectF(QPointF(0, 0), kBand), 6, 6);
        // Clipping to the rounded band keeps the sprocket holes and frames from painting past its
        // rounded corners.
        painter.setClipPath(band);
        FilmBand::paint(painter, kBand, FilmBand::Holes{7, 4.5, 18, 16});
        for (int i = 0; i < 3; ++i) {
            const QRectF frame = frameRect(i);
            QPainterPath shape;
            shape.addRoundedRect(frame, 4, 4);
            QColor fill(Qt::white);
            fill.setAlphaF(0.05f);
            // The middle frame gets the gradient fill and a solid outline, while the outer two get
            // a faint white fill and a dashed outline.
            if (i == 1) {
                painter.fillPath(shape, Ink::gradient(frame));
            } else {
                painter.fillPath(shape, fill);
            }
            QPen line(Ink::hairlineStrong(), 1.0);
            if (i != 1) {
                line.setDashPattern({3, 3});
            }
            painter.setPen(line);
            painter.setBrush(Qt::NoBrush);
            // The half-pixel inset puts the 1-pixel outline on pixel centres so it stays sharp.
            // The 3.5 radius keeps it concentric with the filled shape's 4.
            painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
        }
    }
};

}  // namespace

// The stop wording is chosen first and the effect clause is then appended. For example, an empty
// key, barStepsAside true, tray false and clicksRecorded true give "Stop with the command lumivid
// --toggle-recording — every click becomes a shot, …".
QString EmptyLibraryView::stopStep(const QString& key, const RecordingDesk::Facts& desk) {
    // Where the bar steps aside while the screen is recorded, it is not there to stop from.
    QString how = QStringLiteral("Stop with ") + key;
    // A non-empty key always wins. Only without a key do the bar, the tray and the command line
    // come into play, in that order.
    if (key.isEmpty()) {
        how = !desk.barStepsAside ? QStringLiteral("Stop from the recording bar")
              : desk.tray         ? QStringLiteral("Stop from Lumivid’s tray menu")
                                  : QStringLiteral("Stop with the command lumivid --toggle-recording");
    }
    if (!desk.clicksRecorded) {
        return how + QStringLiteral(
                         " — Lumivid can’t see your clicks on this desktop, so you add zooms by hand in "
                         "the editor and pick a Look.");
    }
    return how + QStringLiteral(" — every click becomes a shot, with zooms, a calm pointer and a Look.");
}

// Rebuilds step index 2, the third step, after storing the key so that stopStep sees it together
// with the current desk.
void EmptyLibraryView::setRecorderKey(const QString& key) {
    key_ = key;
    steps_->setStep(2, stopStep(key_, desk_));
}

// Mirrors setRecorderKey: the desk is stored first, then the step is rebuilt from both stored
// values.
void EmptyLibraryView::setDesk(const RecordingDesk::Facts& desk) {
    desk_ = desk;
    steps_->setStep(2, stopStep(key_, desk_));
}

EmptyLibraryView::EmptyLibraryView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 40, 0, 0);
    column->setSpacing(18);
    column->addWidget(new FilmIllustration(this), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("Your first reel"), Fonts::font(FontDesign::text, 22, QFont::DemiBold),
                                 Ink::text(), this),
                      0, Qt::AlignHCenter);
    // steps_ is set here, so the setters, which use it without a check, only work once
    // construction has finished.
    auto* steps = steps_ =
        new NumberedSteps({QStringLiteral("Pick a screen, a window or an area in the recording bar."),
                           QStringLiteral("Click through your product as you normally would."), stopStep({}, desk_)},
                          Ink::text2(), 10, this);
    // As wide as the steps may grow: a centred column would otherwise shrink them to one word.
    steps->setStepsWidth(440);
    column->addWidget(steps, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    record_ = new DarkButton(QStringLiteral("Record"), DarkButtonStyle{DarkButtonStyle::Kind::record}, this);
    record_->setSymbol(QStringLiteral("record.circle"));
    import_ = new DarkButton(QStringLiteral("Import a Video"), DarkButtonStyle{DarkButtonStyle::Kind::secondary}, this);
    import_->setSymbol(QStringLiteral("square.and.arrow.down"));
    connect(record_, &DarkButton::clicked, this, &EmptyLibraryView::recordRequested);
    connect(import_, &DarkButton::clicked, this, &EmptyLibraryView::importRequested);
    // Equal stretches on both sides centre the pair of buttons.
    buttons->addStretch(1);
    buttons->addWidget(record_);
    buttons->addWidget(import_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The trailing stretch keeps the content against the top margin of 40 instead of spreading it
    // down the view.
    column->addStretch(1);
}

}  // namespace lumivid
