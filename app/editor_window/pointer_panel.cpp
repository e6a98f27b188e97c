#include "app/editor_window/pointer_panel.h"

#include <QBoxLayout>

#include "app/editor_window/caption_text.h"
#include "app/editor_window/notice_row.h"
#include "app/editor_window/panel_layouts.h"
#include "app/editor/shot_texts.h"
#include "app/editor_window/slider_texts.h"
#include "app/theme/ink.h"
#include "app/theme/mono_value.h"
#include "app/theme/panel_slider_row.h"
#include "app/theme/switch_row.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

constexpr int kRowSpacing = 14;
constexpr double kSmoothingOffBelow = 0.05;

}  // namespace

PointerPanel::PointerPanel(EditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    QVBoxLayout* column = flatColumn(this, kRowSpacing);

    notice_ = new NoticeRow(QStringLiteral("cursorarrow.slash"), noPointerText(false), this);
    column->addWidget(notice_);

    rows_ = new QWidget(this);
    QVBoxLayout* rows = flatColumn(rows_, kRowSpacing);

    showPointer_ = new SwitchRow(tr("Show pointer"), QStringLiteral("showPointer"), rows_);
    size_ = new PanelSliderRow(tr("Size"), 0.6, 3.0, rows_);
    size_->setFormat(&scaleText);
    smoothing_ = new PanelSliderRow(tr("Smoothing"), 0.0, 1.0, rows_);
    smoothing_->setFormat(&PointerPanel::smoothingText);
    ripple_ = new SwitchRow(tr("Ripple on click"), std::nullopt, rows_);

    auto* clicksRow = new QHBoxLayout;
    clicksRow->setContentsMargins(0, 0, 0, 0);
    clicksRow->addWidget(captionText(tr("Clicks recorded"), Typo::small(), Ink::text3(), rows_), 0, Qt::AlignVCenter);
    clicksRow->addStretch(1);
    clicks_ = new MonoValue(QString(), 11.5, Ink::text2(), rows_);
    clicksRow->addWidget(clicks_, 0, Qt::AlignVCenter);

    rows->addWidget(showPointer_);
    rows->addWidget(size_);
    rows->addWidget(smoothing_);
    rows->addWidget(ripple_);
    rows->addLayout(clicksRow);
    column->addWidget(rows_);

    connect(showPointer_, &SwitchRow::clicked, this, [this](bool on) {
        model_.edit([on](ProjectSettings& settings) { settings.showCursor = on; });
    });
    connect(ripple_, &SwitchRow::clicked, this, [this](bool on) {
        model_.edit([on](ProjectSettings& settings) { settings.clickRipple = on; });
    });
    bindSlider(*size_, model_, &ProjectSettings::cursorSize, QStringLiteral("Pointer Size"));
    bindSlider(*smoothing_, model_, &ProjectSettings::cursorSmoothing, QStringLiteral("Smoothing"));

    connect(&model_.reel(), &ReelEdit::written, this, &PointerPanel::sync);
    connect(&model_.preview(), &PreviewSession::eventsChanged, this, &PointerPanel::followEvents);
    followEvents();
}

QString PointerPanel::noPointerText(bool pointerInPicture) {
    // Said as it is: a reel recorded where the desktop kept the pointer's place to itself is a
    // Lumivid recording too.
    return pointerInPicture ? tr("This reel has no pointer data: your desktop drew the pointer into the recording "
                                 "and didn’t tell Lumivid where it was, so there’s no cursor to redraw.")
                            : tr("This video has no pointer data, so there’s no cursor to redraw. Recordings "
                                 "made in Lumivid include it.");
}

QString PointerPanel::notUsedText(const QString& why) {
    return tr("The clicks were not used: %1, so there’s no cursor to redraw and no click to zoom on.").arg(why);
}

void PointerPanel::followEvents() {
    // The log is read after the editor opens; until then the face is that of a reel with a
    // pointer, so it does not flash the notice for a moment. A log that was there but could not
    // be used says why, not that the video never had one.
    const bool noPointer = model_.eventsLoaded() && model_.events().cursor.empty();
    const QString notUsed = QString::fromStdString(model_.eventsNotUsed());
    notice_->setText(notUsed.isEmpty() ? noPointerText(model_.events().pointerInPicture) : notUsedText(notUsed));
    notice_->setVisible(noPointer);
    rows_->setEnabled(!noPointer);
    clicks_->setText(QString::number(model_.events().clicks.size()));
    sync();
}

QString PointerPanel::smoothingText(double smoothing) {
    return smoothing < kSmoothingOffBelow ? tr("Off") : truncatedPercent(smoothing);
}

void PointerPanel::sync() {
    const ProjectSettings& settings = model_.settings();
    // A pointer the desktop drew into the picture is not ours to show or hide, and has no
    // clicks to ripple: the switches say that nothing of the kind is drawn, whatever is stored.
    const bool desktopsPointer =
        model_.eventsLoaded() && model_.events().cursor.empty() && model_.events().pointerInPicture;
    showPointer_->setChecked(settings.showCursor && !desktopsPointer);
    size_->showValue(settings.cursorSize);
    smoothing_->showValue(settings.cursorSmoothing);
    ripple_->setChecked(settings.clickRipple && !desktopsPointer);
}

}  // namespace lumivid
