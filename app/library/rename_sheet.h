#pragma once

#include "app/theme/sheet.h"

class QLineEdit;

namespace lumivid {

class DarkButton;

// The rename alert of a reel as a sheet over the library's window: a title, one field holding
// the reel's name (selected, so typing replaces it) and Cancel and Rename. Return renames, Esc
// cancels; either way the sheet closes. Whether the name is worth keeping (blank, unchanged) is
// for whoever hears renameChosen() to decide.
class RenameSheet : public Sheet {
    Q_OBJECT

public:
    RenameSheet(const QString& name, QWidget* window);

    QLineEdit* field() const { return field_; }
    DarkButton* renameButton() const { return rename_; }
    DarkButton* cancelButton() const { return cancel_; }

    static constexpr int sheetWidth = 340;

signals:
    void renameChosen(const QString& name);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseRename();

    QLineEdit* field_ = nullptr;
    DarkButton* rename_ = nullptr;
    DarkButton* cancel_ = nullptr;
};

}  // namespace lumivid
