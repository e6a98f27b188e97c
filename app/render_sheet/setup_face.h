#pragma once

#include <QWidget>

#include <array>

#include "app/render_sheet/render_preset.h"
#include "app/render_sheet/render_source.h"
#include "app/theme/chip_row_of.h"

class QLabel;
class QLineEdit;

namespace lumivid {

class DarkButton;
class FolderButton;
class PresetCard;
class SettingsStore;
class Toaster;

// The face of the Render sheet before a render: the five preset cards, what the chosen preset
// lets the user adjust, the file's name and folder, and Cancel and Render. Every choice is
// written to the settings at once, so the next sheet (and the next launch) starts from it.
class SetupFace : public QWidget {
    Q_OBJECT

public:
    // Choices are kept in `store`; a folder refused for the renders is told through `toaster`.
    SetupFace(const RenderSource& source, SettingsStore& store, Toaster& toaster, const QString& fileName,
              QWidget* parent = nullptr);

    // The name field as it stands.
    QString fileName() const;
    // What the sheet says under the name of the characters it writes otherwise; empty while none.
    QString fileNameNote() const;
    // Puts a name in the field (the default name of a newly chosen preset).
    void setFileName(const QString& name);

    DarkButton* renderButton() const { return render_; }
    DarkButton* cancelButton() const { return cancel_; }
    FolderButton* folderButton() const { return folder_; }
    PresetCard* card(RenderPreset preset) const;

    // Shown while the reel leaves less than this to render.
    static constexpr double kShortestRenderSeconds = 0.05;

signals:
    void renderRequested();
    void cancelRequested();
    void chooseFolderRequested();
    void fileNameEdited(const QString& name);

private:
    void showNameNote();
    // The stored choices changed: the cards, the chips, the notes and the button follow.
    void follow(const QString& key);
    void showChoices();
    void buildOptions(RenderPreset preset);

    const RenderSource& source_;
    SettingsStore& store_;
    std::array<PresetCard*, 5> cards_{};
    QWidget* options_ = nullptr;
    std::optional<RenderPreset> optionsFor_;
    ChipRowOf<int>* quality_ = nullptr;
    ChipRowOf<int>* rate_ = nullptr;
    ChipRowOf<int>* gifSize_ = nullptr;
    QLabel* gifNote_ = nullptr;
    QWidget* nameNote_ = nullptr;
    QLineEdit* name_ = nullptr;
    FolderButton* folder_ = nullptr;
    DarkButton* cancel_ = nullptr;
    DarkButton* render_ = nullptr;
};

}  // namespace lumivid
