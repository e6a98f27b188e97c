/*
 * Lets the user set up a render before it starts: a row of preset cards, an options area that
 * depends on the preset, the file name with the folder to save to, and Cancel and Render. Picks do
 * not change the widgets directly. They write to the SettingsStore, whose changed signal reaches
 * follow and then showChoices, which reads the store back and updates the cards, chips, GIF note,
 * button text and folder. The options area is torn down and rebuilt only when the chosen preset
 * differs from the one it was built for. File name edits, Cancel, Render and the folder button
 * leave as signals for whoever holds the face.
 */
#include "app/render_sheet/setup_face.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/library_model/library.h"
#include "app/render_sheet/folder_button.h"
#include "app/render_sheet/output_name.h"
#include "app/render_sheet/preset_card.h"
#include "app/render_sheet/render_texts.h"
#include "app/render_sheet/sheet_parts.h"
#include "app/settings/settings_store.h"
#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/line_field.h"
#include "app/theme/optional_anchor.h"
#include "app/theme/plain_label.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

// The length is passed explicitly, so the view does not need a terminating null.
QString text(std::string_view view) { return QString::fromUtf8(view.data(), qsizetype(view.size())); }

// The canvas a card draws: the reel's own for the presets that keep it.
AspectRatio cardAspect(RenderPreset preset, AspectRatio reel) {
    switch (preset) {
        case RenderPreset::square: return AspectRatio::square;
        case RenderPreset::vertical: return AspectRatio::tall;
        case RenderPreset::youtube: return AspectRatio::wide;
        case RenderPreset::master:
        case RenderPreset::gif: break;
    }
    return reel;
}

// Makes a row of chips tinted with the accent colour, offering the given values under the labels
// that `label` gives them.
ChipRowOf<int>* chips(std::vector<int> values, const std::function<QString(const int&)>& label, QWidget* parent) {
    auto* row = new ChipRowOf<int>(parent);
    row->setTint(Ink::accent());
    row->setOptions(std::move(values), label);
    return row;
}

}  // namespace

SetupFace::SetupFace(const RenderSource& source, SettingsStore& store, Toaster& toaster, const QString& fileName,
                     QWidget* parent)
    : QWidget(parent), source_(source), store_(store) {
    setObjectName(QStringLiteral("setupFace"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // Card i goes in grid column i and in cards_[i], so cards_ follows the order of
    // kAllRenderPresets.
    for (std::size_t i = 0; i < kAllRenderPresets.size(); ++i) {
        const RenderPreset preset = kAllRenderPresets[i];
        auto* card =
            new PresetCard(preset, cardAspect(preset, source_.settings.aspect), source_.project.sourceSize(), this);
        // Each card is named "preset-" followed by its preset's raw value, and that name also
        // serves as its anchor.
        card->setObjectName(QStringLiteral("preset-") + text(rawValue(preset)));
        OptionalAnchor{card->objectName()}.apply(card);
        connect(card, &PresetCard::clicked, this,
                [this, preset] { store_.setValue(SettingsStore::renderPreset, text(rawValue(preset))); });
        grid->addWidget(card, 0, int(i));
        // Equal stretch on every column makes the cards share the width evenly.
        grid->setColumnStretch(int(i), 1);
        cards_[i] = card;
    }
    column->addLayout(grid);

    // This holder stays in place. buildOptions swaps out what is inside it.
    options_ = new QWidget(this);
    options_->setObjectName(QStringLiteral("renderOptions"));
    auto* optionsLayout = new QVBoxLayout(options_);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(options_);

    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(18);
    name_ = lineField(fileName, QStringLiteral("File name"), Ink::raised(), this);
    name_->setObjectName(QStringLiteral("fileNameField"));
    // textEdited fires only for the user's typing, not for setText, so a name put in by
    // setFileName is not sent back out.
    connect(name_, &QLineEdit::textEdited, this, &SetupFace::fileNameEdited);
    fileRow->addWidget(optionCell(QStringLiteral("File name"), name_, this), 1);
    folder_ = new FolderButton(store_, toaster, this);
    folder_->setObjectName(QStringLiteral("saveToButton"));
    connect(folder_, &FolderButton::clicked, this, &SetupFace::chooseFolderRequested);
    fileRow->addWidget(optionCell(QStringLiteral("Save to"), folder_, this), 1);
    column->addLayout(fileRow);
    // Said where the name is typed, as it is typed: the characters a file name here does not keep.
    nameNote_ = noteRow(QStringLiteral("info.circle"), QString(), this);
    nameNote_->setObjectName(QStringLiteral("fileNameNote"));
    column->addWidget(nameNote_);
    // textChanged fires for typing and for setFileName alike, so the note follows both.
    connect(name_, &QLineEdit::textChanged, this, &SetupFace::showNameNote);
    // Shows the note for the name the face opened with.
    showNameNote();

    auto* buttons = new QHBoxLayout;
    cancel_ =
        new DarkButton(QStringLiteral("Cancel"), {DarkButtonStyle::Kind::quiet, DarkButtonStyle::Size::regular}, this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel_, &DarkButton::clicked, this, &SetupFace::cancelRequested);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    // A quiet hint beside Render that the Enter key does the same.
    buttons->addWidget(plainLabel(QStringLiteral("Enter"), monoFont(11, QFont::Medium), Ink::text3(), this));
    // The button starts without text; showChoices gives it the preset's wording.
    render_ = new DarkButton(QString(), {DarkButtonStyle::Kind::primary, DarkButtonStyle::Size::regular}, this);
    render_->setSymbol(QStringLiteral("film.stack"));
    render_->setObjectName(QStringLiteral("renderButton"));
    OptionalAnchor{QStringLiteral("exportGo")}.apply(render_);
    // Render stays off for a reel shorter than kShortestRenderSeconds. For example, a 0.04 s
    // composition leaves it disabled.
    render_->setEnabled(source_.map.compDuration() >= kShortestRenderSeconds);
    connect(render_, &DarkButton::clicked, this, &SetupFace::renderRequested);
    buttons->addWidget(render_);
    column->addLayout(buttons);

    connect(&store_, &SettingsStore::changed, this, &SetupFace::follow);
    // The first call builds the options area, because optionsFor_ starts empty and so matches no
    // preset.
    showChoices();
    // Focus given to the face goes to the name field.
    setFocusProxy(name_);
}

QString SetupFace::fileName() const { return name_->text(); }

void SetupFace::showNameNote() {
    const QString note = renamedNote(name_->text());
    // The note's text label is the one noteRow named "noteText". The whole row hides when
    // renamedNote finds nothing to say.
    if (auto* words = nameNote_->findChild<QLabel*>(QStringLiteral("noteText"))) words->setText(note);
    nameNote_->setVisible(!note.isEmpty());
}

QString SetupFace::fileNameNote() const {
    const auto* words = nameNote_->findChild<QLabel*>(QStringLiteral("noteText"));
    // A hidden note counts as empty, even if its label still holds an old text.
    return nameNote_->isHidden() || words == nullptr ? QString() : words->text();
}

void SetupFace::setFileName(const QString& name) {
    // The field is set only when the name differs, so an equal name leaves the cursor where it is
    // and fires no textChanged.
    if (name_->text() != name) name_->setText(name);
}

PresetCard* SetupFace::card(RenderPreset preset) const {
    for (PresetCard* card : cards_) {
        // Looks through the cards in order and gives nullptr for a preset with no card.
        if (card->preset() == preset) return card;
    }
    return nullptr;
}

void SetupFace::follow(const QString& key) {
    // Only the keys whose values this face shows cause a refresh; any other setting is ignored.
    if (SettingsStore::is(key, SettingsStore::renderPreset) || SettingsStore::is(key, SettingsStore::exportShortSide) ||
        SettingsStore::is(key, SettingsStore::exportFPS) || SettingsStore::is(key, SettingsStore::gifWidth) ||
        SettingsStore::is(key, SettingsStore::exportFolder)) {
        showChoices();
    }
}

void SetupFace::showChoices() {
    // The stored text is turned back into a preset by chosenPreset.
    const RenderPreset preset = chosenPreset(store_.value(SettingsStore::renderPreset).toStdString());
    for (PresetCard* card : cards_) card->setSelected(card->preset() == preset);
    // The cards move with their spring; what the preset offers changes at once.
    if (optionsFor_ != preset) buildOptions(preset);
    // Each chip row exists only while its preset's options are built; otherwise its pointer is
    // null and is skipped.
    if (quality_ != nullptr) quality_->setSelected(store_.value(SettingsStore::exportShortSide));
    if (rate_ != nullptr) rate_->setSelected(store_.value(SettingsStore::exportFPS));
    if (gifSize_ != nullptr) gifSize_->setSelected(store_.value(SettingsStore::gifWidth));
    if (gifNote_ != nullptr)
        gifNote_->setText(RenderTexts::gifNote(gifFrameRate(store_.value(SettingsStore::gifWidth))));
    render_->setText(RenderTexts::renderButton(preset));
    folder_->setFolder(LibraryFolders::exportFolder(store_));
}

void SetupFace::buildOptions(RenderPreset preset) {
    optionsFor_ = preset;
    // The pointers are cleared before the widgets they point at are deleted, so showChoices never
    // reaches a deleted row.
    quality_ = rate_ = gifSize_ = nullptr;
    gifNote_ = nullptr;
    // The direct children of options_ are the areas of earlier builds. Deleting a widget also
    // takes it out of the layout.
    for (QWidget* old : options_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
    auto* area = new QWidget(options_);
    options_->layout()->addWidget(area);
    const AspectRatio reel = source_.settings.aspect;
    switch (preset) {
        case RenderPreset::master: {
            auto* row = new QHBoxLayout(area);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(18);
            quality_ = chips(
                {720, 1080, 2160},
                [](const int& side) { return side == 2160 ? QStringLiteral("4K") : QStringLiteral("%1p").arg(side); },
                area);
            // A pick only writes the store; the selection comes back through follow and
            // showChoices.
            quality_->onPick([this](const int& side) { store_.setValue(SettingsStore::exportShortSide, side); });
            row->addWidget(optionCell(QStringLiteral("Quality"), quality_, area), 1, Qt::AlignVCenter);
            rate_ = chips(
                {30, 60}, [](const int& fps) { return QStringLiteral("%1 FPS").arg(fps); }, area);
            rate_->onPick([this](const int& fps) { store_.setValue(SettingsStore::exportFPS, fps); });
            row->addWidget(optionCell(QStringLiteral("Frame rate"), rate_, area), 1, Qt::AlignVCenter);
            break;
        }
        case RenderPreset::gif: {
            auto* row = new QHBoxLayout(area);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(18);
            gifSize_ = chips(
                {480, 640, 960}, [](const int& width) { return QStringLiteral("%1 PX").arg(width); }, area);
            gifSize_->onPick([this](const int& width) { store_.setValue(SettingsStore::gifWidth, width); });
            row->addWidget(optionCell(QStringLiteral("Size"), gifSize_, area), 1, Qt::AlignVCenter);
            gifNote_ = wrappingLabel(QString(), Typo::small(), Ink::text3(), area);
            gifNote_->setObjectName(QStringLiteral("noteText"));
            row->addWidget(gifNote_, 1, Qt::AlignVCenter);
            break;
        }
        case RenderPreset::square:
        case RenderPreset::youtube: {
            auto* row = new QVBoxLayout(area);
            row->setContentsMargins(0, 0, 0, 0);
            // Square renders on the square canvas and YouTube on the wide one, and the note
            // compares that with the reel's own canvas.
            const AspectRatio canvas = preset == RenderPreset::square ? AspectRatio::square : AspectRatio::wide;
            row->addWidget(
                noteRow(QStringLiteral("rectangle.on.rectangle"), RenderTexts::canvasNote(canvas, reel), area));
            break;
        }
        case RenderPreset::vertical: {
            auto* row = new QVBoxLayout(area);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(noteRow(QStringLiteral("rectangle.portrait.arrowtriangle.2.inward"),
                                   RenderTexts::verticalNote(reel), area));
            break;
        }
    }
    // Widgets created under a parent that is already shown stay hidden until shown, so the new
    // area is shown explicitly.
    area->show();
}

}  // namespace lumivid
