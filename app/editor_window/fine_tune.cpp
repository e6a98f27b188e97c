/*
 * Builds the fine-tune box's controls, sends each user change to the editor model and redraws
 * every control from the model's settings. The constructor lays out a backdrop group (the kind
 * chips, then one face per kind: the gradient menu, the colour menu with its free colour well, the
 * desktop note with its blur slider) followed by three frame sliders. Chips and menus change the
 * settings through model_.edit, while the colour well's drag runs from beginGesture through update
 * calls to commit. sync reads the settings back after each reel write and each change of preview
 * events, so the controls show what is stored rather than what was last clicked. paintEvent draws
 * a translucent rounded panel behind them all.
 */
#include "app/editor_window/fine_tune.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/editor_window/caption_text.h"
#include "app/editor_window/fine_tune_menu.h"
#include "app/editor_window/model_text.h"
#include "app/editor_window/panel_layouts.h"
#include "app/editor_window/slider_texts.h"
#include "app/theme/hex_string.h"
#include "app/theme/ink.h"
#include "app/theme/panel_colour_well.h"
#include "app/theme/panel_slider_row.h"
#include "app/theme/tracked_label.h"
#include "app/theme/typo.h"
#include "core/common/ci_color.h"
#include "core/render/presets.h"

namespace lumivid {

namespace {

constexpr int kPadding = 12;
constexpr int kFineTuneSpacing = 14;
constexpr int kGroupSpacing = 7;
constexpr int kFaceSpacing = 8;
constexpr qreal kRadius = 8.0;
constexpr qreal kFillOpacity = 0.5;

// Texts compared through this ignore case, so a stored "#ff8a3d" matches the table's "#FF8A3D".
QString upper(std::string_view hex) { return modelText(hex).toUpper(); }

}  // namespace

// The menu's rows, their swatches and the row index the menu reports all come from this one table,
// so a reported row always maps back to the entry it showed.
const std::array<FineTune::NamedColour, 9>& FineTune::colours() {
    static const std::array<NamedColour, 9> table{{
        {"Ink", "#0D0B14"},
        {"Charcoal", "#16161C"},
        {"White", "#FFFFFF"},
        {"Paper", "#F3EFE8"},
        {"Navy", "#0E2A47"},
        {"Forest", "#1F3B2D"},
        {"Wine", "#3B1F2B"},
        {"Tangerine", "#FF8A3D"},
        {"Iris", "#5B5BD6"},
    }};
    return table;
}

// A linear scan with case set aside: "#ffffff" gives "White", while "#123456" matches no row and
// comes back as "#123456".
QString FineTune::colourTitle(const std::string& hex) {
    const QString wanted = upper(hex);
    for (const NamedColour& row : colours()) {
        if (upper(row.hex) == wanted) return QString::fromLatin1(row.name);
    }
    return wanted;
}

QString FineTune::desktopNoteText(const std::optional<QString>& standIn) {
    if (!standIn) return tr("Your current desktop picture, softly blurred.");
    return tr("No desktop picture could be found, so the %1 gradient stands in.").arg(*standIn);
}

// For example, a padding of 0.05 reads as 0.05 × 500 = 25.
QString FineTune::paddingText(double padding) {
    // The slider reads 0 to 100 over its range of 0 to 0.2.
    return truncatedFigure(padding * 500.0);
}

FineTune::FineTune(EditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    box->setSpacing(kFineTuneSpacing);

    // Each face is its own widget, so hiding a face in sync hides all of its controls together.
    QVBoxLayout* backdrop = flatColumn(nullptr, kGroupSpacing);
    backdrop->addWidget(new TrackedLabel(tr("Backdrop"), Ink::text3(), this), 0, Qt::AlignLeft);
    kinds_ = new ChipRowOf<BackgroundKind>(this);
    const auto kinds = allCases<BackgroundKind>();
    // The chips offer every BackgroundKind, labelled with its translated title in capitals.
    kinds_->setOptions({kinds.begin(), kinds.end()}, [](const BackgroundKind& kind) {
        return tr(title(kind).data()).toUpper();
    });
    kinds_->setTint(Ink::accent());
    backdrop->addWidget(kinds_);

    gradientMenu_ = new FineTuneMenu(this);
    QStringList gradients;
    QList<FineTuneMenu::Swatch> gradientSwatches;
    // The rows keep the presets' order, so a chosen row can be stored directly as
    // settings.gradientIndex.
    for (const GradientPreset& row : Presets::gradients()) {
        gradients << modelText(row.name);
        gradientSwatches.append({ciColor(row.a), ciColor(row.b)});
    }
    gradientMenu_->setItems(gradients, gradientSwatches);
    backdrop->addWidget(gradientMenu_);

    colourFace_ = new QWidget(this);
    QHBoxLayout* colourRow = flatRow(colourFace_, kFaceSpacing);
    colourMenu_ = new FineTuneMenu(colourFace_);
    QStringList colourNames;
    QList<FineTuneMenu::Swatch> colourSwatches;
    for (const NamedColour& row : colours()) {
        colourNames << QString::fromLatin1(row.name);
        // Both ends of the swatch are the same colour, so the menu draws a flat swatch.
        colourSwatches.append({ciColor(row.hex), ciColor(row.hex)});
    }
    colourMenu_->setItems(colourNames, colourSwatches);
    colourWell_ = new PanelColourWell(colourFace_);
    colourWell_->setToolTip(tr("Any colour"));
    colourWell_->setAccessibleName(tr("Any colour"));
    // The menu takes the spare width (stretch 1), while the well keeps its own size (stretch 0).
    colourRow->addWidget(colourMenu_, 1);
    colourRow->addWidget(colourWell_, 0, Qt::AlignVCenter);
    backdrop->addWidget(colourFace_);

    desktopFace_ = new QWidget(this);
    QVBoxLayout* desktop = flatColumn(desktopFace_, kGroupSpacing);
    desktopNote_ = captionText(desktopNoteText(std::nullopt), Typo::small(), Ink::text3(), desktopFace_);
    desktopNote_->setWordWrap(true);
    desktop->addWidget(desktopNote_);
    // The blur slider lives in the desktop face, so it shows only while the backdrop is the
    // desktop picture.
    blur_ = new PanelSliderRow(tr("Blur"), 0.0, 80.0, desktopFace_);
    desktop->addWidget(blur_);
    backdrop->addWidget(desktopFace_);
    box->addLayout(backdrop);

    padding_ = new PanelSliderRow(tr("Padding"), 0.0, 0.2, this);
    // The padding slider's 0 to 0.2 range is shown on a 0 to 100 scale, and shadow's 0 to 1 range
    // as a percentage.
    padding_->setFormat(&FineTune::paddingText);
    corner_ = new PanelSliderRow(tr("Corner radius"), 0.0, 60.0, this);
    shadow_ = new PanelSliderRow(tr("Shadow"), 0.0, 1.0, this);
    shadow_->setFormat(&truncatedPercent);
    box->addWidget(padding_);
    box->addWidget(corner_);
    box->addWidget(shadow_);

    // Each chip pick or menu choice is a single model_.edit call.
    kinds_->onPick([this](const BackgroundKind& kind) {
        model_.edit([kind](ProjectSettings& settings) { settings.background = kind; });
    });
    connect(gradientMenu_, &FineTuneMenu::chosen, this, [this](int row) {
        model_.edit([row](ProjectSettings& settings) { settings.gradientIndex = row; });
    });
    connect(colourMenu_, &FineTuneMenu::chosen, this, [this](int row) {
        // The row indexes the table the menu was built from; the stored text is the table's as
        // written, not upper-cased.
        const std::string hex = colours()[std::size_t(row)].hex;
        model_.edit([hex](ProjectSettings& settings) { settings.solidHex = hex; });
    });
    // A drag in the well sends many edited signals; they fall between beginGesture and commit as
    // one gesture labelled Colour.
    connect(colourWell_, &PanelColourWell::editBegan, this, [this] { model_.beginGesture(QStringLiteral("Colour")); });
    connect(colourWell_, &PanelColourWell::edited, this, [this](const QColor& colour) {
        // The picked QColor is stored as hex text, the form the table and ciColor use.
        const std::string hex = hexString(colour).toStdString();
        model_.update([hex](ProjectSettings& settings) { settings.solidHex = hex; });
    });
    connect(colourWell_, &PanelColourWell::editEnded, this, [this] { model_.commit(); });
    bindSlider(*blur_, model_, &ProjectSettings::wallpaperBlur, QStringLiteral("Blur"));
    bindSlider(*padding_, model_, &ProjectSettings::padding, QStringLiteral("Padding"));
    bindSlider(*corner_, model_, &ProjectSettings::cornerRadius, QStringLiteral("Corners"));
    bindSlider(*shadow_, model_, &ProjectSettings::shadow, QStringLiteral("Shadow"));

    // Any write to the reel, undo included, brings every control back in line with the settings.
    connect(&model_.reel(), &ReelEdit::written, this, &FineTune::sync);
    // The desktop picture is looked for once, with the reel's first build.
    connect(&model_.preview(), &PreviewSession::eventsChanged, this, &FineTune::sync);
    // The first sync shows the current settings before any signal has arrived.
    sync();
}

// Sets every control from the settings, whatever its current state, so it can be called again at
// any time.
void FineTune::sync() {
    const ProjectSettings& settings = model_.settings();
    kinds_->setSelected(settings.background);
    // The face switches at once with the kind.
    gradientMenu_->setVisible(settings.background == BackgroundKind::gradient);
    colourFace_->setVisible(settings.background == BackgroundKind::solid);
    desktopFace_->setVisible(settings.background == BackgroundKind::wallpaper);

    const auto& rows = Presets::gradients();
    // An index past either end (an edited project file) shows the nearest row.
    const int shownRow = std::clamp(settings.gradientIndex, 0, int(rows.size()) - 1);
    const GradientPreset& row = rows[std::size_t(shownRow)];
    gradientMenu_->setFace(modelText(row.name), ciColor(row.a), ciColor(row.b));
    gradientMenu_->setCurrentIndex(shownRow);
    // Without a desktop picture the backdrop draws the chosen gradient, and says so.
    const bool noPicture = model_.eventsLoaded() && !model_.wallpaper();
    desktopNote_->setText(desktopNoteText(noPicture ? std::optional<QString>(modelText(row.name)) : std::nullopt));
    // Nothing to blur: the slider would move and change nothing. The note above says why.
    blur_->setEnabled(!noPicture);
    const QColor solid = ciColor(settings.solidHex);
    colourMenu_->setFace(colourTitle(settings.solidHex), solid, solid);
    const QString solidText = upper(settings.solidHex);
    const auto& table = colours();
    const auto named = std::find_if(table.begin(), table.end(),
                                    [&](const NamedColour& colour) { return upper(colour.hex) == solidText; });
    // A colour from the well that matches no table row leaves no row checked (−1), while the face
    // shows the hex text in capitals.
    colourMenu_->setCurrentIndex(named == table.end() ? -1 : int(named - table.begin()));
    colourWell_->setColour(solid);

    blur_->showValue(settings.wallpaperBlur);
    padding_->showValue(settings.padding);
    corner_->showValue(settings.cornerRadius);
    shadow_->showValue(settings.shadow);
}

void FineTune::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    QColor fill = Ink::canvas();
    // The canvas colour at half opacity lets what lies behind the box show through.
    fill.setAlphaF(float(kFillOpacity));
    painter.fillPath(shape, fill);
    painter.setPen(QPen(Ink::hairline(), 1.0));
    // Insetting by half a pixel puts the 1-pixel hairline on pixel centres, and the radius shrinks
    // by the same amount so the line follows the fill's curve.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
}

}  // namespace lumivid
