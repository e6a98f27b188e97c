#pragma once

#include <QWidget>

#include <vector>

#include "app/editor/editor_model.h"

namespace lumivid {

class FineTune;
class FineTuneReveal;
class FineTuneRow;
class LookTile;
class SettingsStore;

// The Look section's content: the built-in Looks as a two-column grid of tiles, each showing
// the open reel in that Look; a click applies the Look as one undoable edit. Under the grid,
// the "Fine-tune" row opens the controls that change the backdrop and the frame one at a time;
// whether they are open is remembered across launches ("panel.finetune").
class LookPanel : public QWidget {
    Q_OBJECT

public:
    LookPanel(EditorModel& model, SettingsStore& settings, QWidget* parent = nullptr);

    static constexpr int columnGap = 10;
    static constexpr int rowGap = 12;

    // The tiles in grid order; the Desktop Look only when a desktop picture was loaded.
    const std::vector<LookTile*>& tiles() const { return tiles_; }
    LookTile* tile(const QString& name) const;
    FineTuneRow* fineTuneRow() const { return row_; }
    FineTuneReveal* fineTuneReveal() const { return reveal_; }
    FineTune* fineTune() const { return fineTune_; }
    bool isFineTuneOpen() const;

private:
    void showSelection();
    void showPreviews();
    void showFineTune();
    void toggleFineTune();

    EditorModel& model_;
    SettingsStore& settings_;
    std::vector<LookTile*> tiles_;
    FineTuneRow* row_ = nullptr;
    FineTune* fineTune_ = nullptr;
    FineTuneReveal* reveal_ = nullptr;
};

}  // namespace lumivid
