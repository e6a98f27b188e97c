/*
 * Builds the General tab inside a scrolling body: a Recording section and a New reels section,
 * each control standing for one SettingsStore key. follow(key) copies a stored value into its
 * control; it runs once for each key during construction and again whenever the store reports a
 * change. The writing connections are made afterwards, on activated and clicked for the boxes and
 * switches. The zoom slider writes on valueChanged, so follow blocks its signals while setting it,
 * and shownZoom_ drops the echo of the slider's own write. The hot key row is redrawn from the
 * context each time the desktop's binding changes.
 */
#include "app/settings/general_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "app/settings/form_section.h"
#include "app/settings/scrolling_body.h"
#include "app/settings/settings_context.h"
#include "app/settings/settings_store.h"
#include "app/theme/fonts.h"
#include "app/theme/key_cap.h"
#include "app/theme/numeric_text.h"
#include "app/theme/switch_button.h"
#include "core/model/choices.h"

namespace lumivid {

namespace {

// With zoomSteps at 100, these bounds give slider positions 140 through 300.
constexpr double kZoomMin = 1.4;
constexpr double kZoomMax = 3.0;

// Selects the entry whose data equals `value`; a value no entry has leaves no selection.
void selectData(QComboBox* box, const QVariant& value) { box->setCurrentIndex(box->findData(value)); }

}  // namespace

// One decimal place: 2.0 shows as "2.0×", and 2.5 as "2.5×".
QString GeneralTab::zoomText(double zoom) { return QString::asprintf("%.1f×", zoom); }

GeneralTab::GeneralTab(SettingsContext& context, SettingsStore& store, QWidget* parent)
    : QWidget(parent), context_(context), store_(store) {
    // Sections go into the scrolling body, not onto the tab itself, so a tall form scrolls rather
    // than squeezing.
    auto* layout = new QVBoxLayout(scrollingBody(this));
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(18);

    auto* recording = new FormSection(tr("Recording"), {}, this);
    frameRate_ = new QComboBox;
    // The item data is the frame rate as a number, and selectData searches by that data. A stored
    // 60 selects the second entry; a stored 45 selects neither.
    frameRate_->addItem(tr("30 fps"), 30);
    frameRate_->addItem(tr("60 fps"), 60);
    recording->addRow(tr("Frame rate"), frameRate_);

    hevc_ = new SwitchButton;
    recording->addRow(tr("Record with HEVC"), hevc_, tr("Smaller files. Older computers may edit them more slowly."));

    countdown_ = new SwitchButton;
    recording->addRow(tr("Count down 3-2-1 before recording"), countdown_, tr("Gives you a moment to get ready."));

    auto* hotKey = new QWidget;
    auto* hotKeyLayout = new QHBoxLayout(hotKey);
    hotKeyLayout->setContentsMargins(0, 0, 0, 0);
    hotKeyLayout->setSpacing(0);
    hotKeyCap_ = new KeyCap(QStringLiteral("⌥⌘R"), KeyCap::Palette::system, hotKey);
    hotKeyNote_ = FormSection::secondaryLabel(QString(), hotKey);
    // No wrapping, so the note stays on one line beside the key cap.
    hotKeyNote_->setWordWrap(false);
    hotKeyLayout->addWidget(hotKeyCap_);
    hotKeyLayout->addWidget(hotKeyNote_);
    // Every desktop can run a command from a key of its own settings, whatever it binds for us.
    recording->addRow(tr("Start / stop from any app"), hotKey,
                      tr("Or bind “lumivid --toggle-recording” in your keyboard settings."));
    // Filled in once before connecting, so the row is correct from the start and not only after
    // the first change.
    showHotKey();
    connect(&context_, &SettingsContext::recorderHotKeyChanged, this, &GeneralTab::showHotKey);
    layout->addWidget(recording);

    auto* reels = new FormSection(tr("New reels"),
                                  tr("Used for each new recording: the canvas, and how far the automatic zoom shots "
                                     "go in. Both can be changed per reel in the editor."),
                                  this);
    canvas_ = new QComboBox;
    // Each entry's label and data are the same raw text, and the canvas is stored as that text. A
    // stored value therefore selects the entry whose text matches exactly.
    for (const auto& [aspect, text] : ChoiceList<AspectRatio>::cases) {
        const QString raw = QString::fromUtf8(text.data(), qsizetype(text.size()));
        canvas_->addItem(raw, raw);
    }
    reels->addRow(tr("Canvas"), canvas_);

    auto* zoomBox = new QWidget;
    auto* zoomLayout = new QHBoxLayout(zoomBox);
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    zoomLayout->setSpacing(8);
    zoom_ = new QSlider(Qt::Horizontal, zoomBox);
    // lround, not truncation: 1.4 × 100 in floating point can land a hair below 140, and
    // truncating would give 139.
    zoom_->setRange(int(std::lround(kZoomMin * zoomSteps)), int(std::lround(kZoomMax * zoomSteps)));
    zoom_->setFixedWidth(150);
    zoom_->setAccessibleName(tr("Automatic zoom level"));
    zoomValue_ = new NumericText(QString(), zoomBox);
    // The value beside the slider uses a monospaced font at the label's own size. Together with
    // the fixed width, this keeps the slider still as the digits change.
    zoomValue_->setFont(Fonts::font(FontDesign::mono, Fonts::size(zoomValue_->font())));
    zoomValue_->setFixedWidth(38);
    zoomValue_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    zoomLayout->addWidget(zoom_);
    zoomLayout->addWidget(zoomValue_);
    reels->addRow(tr("Automatic zoom level"), zoomBox);
    layout->addWidget(reels);
    layout->addStretch(1);
    // Every key is shown once before the writing connections exist, so the controls start with
    // stored or fallback values.
    for (const char* key : {SettingsStore::captureFPS.name, SettingsStore::useHEVC.name, SettingsStore::countdown.name,
                            SettingsStore::defaultAspect.name, SettingsStore::defaultZoom.name})
        follow(QLatin1String(key));
    // A key written elsewhere while the window is open (the recording bar's countdown switch)
    // shows here at once.
    connect(&store_, &SettingsStore::changed, this, &GeneralTab::follow);

    // Connected after the initial values are in place, and only to the user's own changes, so
    // opening the window writes nothing.
    connect(frameRate_, &QComboBox::activated, this,
            [this](int index) { store_.setValue(SettingsStore::captureFPS, frameRate_->itemData(index).toInt()); });
    connect(hevc_, &SwitchButton::clicked, this, [this](bool on) { store_.setValue(SettingsStore::useHEVC, on); });
    connect(countdown_, &SwitchButton::clicked, this,
            [this](bool on) { store_.setValue(SettingsStore::countdown, on); });
    connect(canvas_, &QComboBox::activated, this,
            [this](int index) { store_.setValue(SettingsStore::defaultAspect, canvas_->itemData(index).toString()); });
    // valueChanged covers dragging and the keyboard, and each step writes. The roll goes up or
    // down against the shown position: moving from 200 to 180 counts down. Position 250 stores
    // 2.5.
    connect(zoom_, &QSlider::valueChanged, this, [this](int position) {
        const double value = double(position) / zoomSteps;
        zoomValue_->setText(zoomText(value), position < shownZoom_ ? NumericText::Count::down : NumericText::Count::up);
        shownZoom_ = position;
        store_.setValue(SettingsStore::defaultZoom, value);
    });
}

void GeneralTab::showHotKey() {
    const HotKeyBinding binding = context_.recorderHotKey();
    // The cap appears only for a bound key that has a trigger to show. A bound key with an empty
    // trigger shows the note "Set in your desktop's settings" instead.
    const bool named = binding.state == HotKeyBinding::State::bound && !binding.trigger.empty();
    if (named) hotKeyCap_->setKeys(QString::fromStdString(binding.trigger));
    // The note's text is set in every state, even while it is hidden, so it is already right when
    // it next appears.
    switch (binding.state) {
        case HotKeyBinding::State::bound: hotKeyNote_->setText(tr("Set in your desktop’s settings")); break;
        case HotKeyBinding::State::asking: hotKeyNote_->setText(tr("Waiting for the desktop…")); break;
        case HotKeyBinding::State::none:
        case HotKeyBinding::State::refused: hotKeyNote_->setText(tr("Not set")); break;
    }
    hotKeyCap_->setVisible(named);
    hotKeyNote_->setVisible(!named);
}

void GeneralTab::follow(const QString& key) {
    // Programmatic changes of the controls: none of them writes (clicked and activated are the
    // user's, and the slider is held quiet), so following a key never writes it back.
    if (SettingsStore::is(key, SettingsStore::captureFPS)) {
        selectData(frameRate_, store_.value(SettingsStore::captureFPS));
    } else if (SettingsStore::is(key, SettingsStore::useHEVC)) {
        hevc_->setChecked(store_.value(SettingsStore::useHEVC));
    } else if (SettingsStore::is(key, SettingsStore::countdown)) {
        countdown_->setChecked(store_.value(SettingsStore::countdown));
    } else if (SettingsStore::is(key, SettingsStore::defaultAspect)) {
        selectData(canvas_, store_.value(SettingsStore::defaultAspect));
    } else if (SettingsStore::is(key, SettingsStore::defaultZoom)) {
        const double zoom = store_.value(SettingsStore::defaultZoom);
        // The stored value is clamped before scaling: a stored 0.5 puts the slider at 140, and a
        // stored 2.0 at 200.
        const int position = int(std::lround(std::clamp(zoom, kZoomMin, kZoomMax) * zoomSteps));
        // The slider's own write comes back here with the position it already has.
        if (position == shownZoom_) return;
        // Without the blocker, setValue would fire the valueChanged lambda and write the key back
        // to the store.
        const QSignalBlocker quiet(zoom_);
        zoom_->setValue(position);
        // shownZoom_ is −1 only before the zoom key is first followed, which happens in the
        // constructor.
        if (shownZoom_ < 0) {
            zoomValue_->showText(zoomText(zoom));  // the window opening: nothing rolls
        } else {
            zoomValue_->setText(zoomText(zoom),
                                position < shownZoom_ ? NumericText::Count::down : NumericText::Count::up);
        }
        shownZoom_ = position;
    }
}

}  // namespace lumivid
