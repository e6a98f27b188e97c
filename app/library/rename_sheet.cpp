/*
 * Builds the rename panel before the Sheet that shows it, then takes its field and buttons back
 * out of Sheet's content(). Rename and Return both go through chooseRename(), which reads the
 * text, closes the sheet with accept() and then emits renameChosen; Cancel goes to Sheet::reject.
 */
#include "app/library/rename_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/line_field.h"
#include "app/theme/plain_label.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

// The sheet's panel, made before the sheet that holds it.
struct RenameContent final : QWidget {
    explicit RenameContent(const QString& name);

    QLineEdit* field = nullptr;
    DarkButton* rename = nullptr;
    DarkButton* cancel = nullptr;
};

RenameContent::RenameContent(const QString& name) {
    // Fixed to sheetWidth so the sheet's width does not follow the name's length.
    setFixedWidth(RenameSheet::sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(0);
    column->addWidget(plainLabel(QStringLiteral("Rename reel"), Typo::headline(), Ink::text(), this));
    column->addSpacing(12);

    field = lineField(name, QStringLiteral("Name"), Ink::canvas(), this);
    column->addWidget(field);
    column->addSpacing(18);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    cancel = new DarkButton(QStringLiteral("Cancel"), DarkButtonStyle{DarkButtonStyle::Kind::secondary}, this);
    rename = new DarkButton(QStringLiteral("Rename"), DarkButtonStyle{DarkButtonStyle::Kind::primary}, this);
    buttons->addWidget(cancel);
    buttons->addWidget(rename);
    column->addLayout(buttons);
    // Focusing the panel puts the caret in the field.
    setFocusProxy(field);
}

}  // namespace

RenameSheet::RenameSheet(const QString& name, QWidget* window) : Sheet(new RenameContent(name), {}, window) {
    // The cast holds because the constructor above passed a RenameContent.
    const auto* made = static_cast<RenameContent*>(content());
    field_ = made->field;
    rename_ = made->rename;
    cancel_ = made->cancel;
    // Selected at once, so typing replaces the old name.
    field_->selectAll();
    connect(rename_, &DarkButton::clicked, this, &RenameSheet::chooseRename);
    connect(cancel_, &DarkButton::clicked, this, &Sheet::reject);
}

void RenameSheet::chooseRename() {
    // Once the sheet is closed, a second click or Return emits nothing.
    if (!isOpen()) return;
    // Read before accept(), while the field still holds what was typed.
    const QString name = field_->text();
    accept();
    emit renameChosen(name);
}

void RenameSheet::keyPressEvent(QKeyEvent* event) {
    // The field leaves Return to its window, as a dialog's default button would take it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        chooseRename();
        return;
    }
    // Every other key, Esc included, goes to Sheet's own handling.
    Sheet::keyPressEvent(event);
}

}  // namespace lumivid
