#include "app/editor_window/look_panel.h"

#include <QBoxLayout>
#include <QGridLayout>

#include "app/editor_window/fine_tune.h"
#include "app/editor_window/fine_tune_reveal.h"
#include "app/editor_window/fine_tune_row.h"
#include "app/editor_window/look_tile.h"
#include "app/editor_window/panel_layouts.h"
#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/polish/with_motion.h"
#include "app/settings/settings_store.h"

namespace lumivid {

namespace {

constexpr int kLookSpacing = 14;

}  // namespace

LookPanel::LookPanel(EditorModel& model, SettingsStore& settings, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings) {
    QVBoxLayout* column = flatColumn(this, kLookSpacing);

    auto* grid = new QGridLayout;
    // The tiles' faces stand the gaps apart; each tile keeps a little room around its face,
    // so the faces along the panel's edges sit that little way in.
    const int room = int(2 * LookTile::overhang);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(columnGap - room);
    grid->setVerticalSpacing(rowGap - room);
    // The desktop picture is read once as the editor opens, so the list stays as it is.
    for (const Look& look : Look::all()) {
        if (look.background == BackgroundKind::wallpaper && !model_.wallpaper()) continue;
        auto* tile = new LookTile(look, this);
        const int index = int(tiles_.size());
        grid->addWidget(tile, index / 2, index % 2);
        connect(tile, &QAbstractButton::clicked, this, [this, look] { model_.applyLook(look); });
        tiles_.push_back(tile);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    row_ = new FineTuneRow(this);
    column->addWidget(row_);
    fineTune_ = new FineTune(model_, nullptr);
    reveal_ = new FineTuneReveal(fineTune_, this);
    column->addWidget(reveal_);

    connect(row_, &QAbstractButton::clicked, this, &LookPanel::toggleFineTune);
    connect(&model_, &EditorModel::lookChanged, this, &LookPanel::showSelection);
    connect(&model_.pictures(), &EditorPictureSet::lookThumbsChanged, this, &LookPanel::showPreviews);
    // The automation hooks may open or close the controls through the setting too.
    connect(&settings_, &SettingsStore::changed, this, [this](const QString& key) {
        if (SettingsStore::is(key, SettingsStore::panelFinetune)) showFineTune();
    });
    showSelection();
    showPreviews();
    showFineTune();
}

LookTile* LookPanel::tile(const QString& name) const {
    for (LookTile* tile : tiles_) {
        if (QString::fromStdString(tile->look().name) == name) return tile;
    }
    return nullptr;
}

bool LookPanel::isFineTuneOpen() const { return settings_.value(SettingsStore::panelFinetune); }

void LookPanel::showSelection() {
    // Worked out afresh from the settings, so an undo or a fine-tune change moves it at once.
    const std::optional<Look> current = Look::current(model_.settings());
    for (LookTile* tile : tiles_) tile->setSelected(current && current->name == tile->look().name);
}

void LookPanel::showPreviews() {
    const auto& previews = model_.lookThumbs();
    for (LookTile* tile : tiles_) {
        const auto found = previews.find(tile->look().name);
        tile->setImage(found == previews.end() ? QImage() : found->second);
    }
}

void LookPanel::showFineTune() {
    const bool open = isFineTuneOpen();
    row_->setOpen(open);
    reveal_->setOpen(open, !reducedMotion());
}

void LookPanel::toggleFineTune() {
    // The chevron and the controls move together, in one animation.
    const MotionTransaction motion(reducedMotion() ? Motion::fade() : Motion::spring());
    settings_.setValue(SettingsStore::panelFinetune, !isFineTuneOpen());
}

}  // namespace lumivid
