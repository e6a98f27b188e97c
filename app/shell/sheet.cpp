/*
 * Wraps one content widget in a window-modal, self-deleting dialog with the panel colour as its
 * background. The dialog takes the content's title and focus, is placed centred at the top of its
 * parent's window each time it shows, and runs its close callback once when it finishes.
 */
#include "app/shell/sheet.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include "app/theme/ink.h"

namespace lumivid {

Sheet::Sheet(QWidget* content, std::function<void()> onClosed, QWidget* parent)
    : QDialog(parent), content_(content), onClosed_(std::move(onClosed)) {
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Ink::panel());
    setPalette(palette);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_->setParent(this);
    layout->addWidget(content_);
    // The dialog takes its content's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setWindowTitle(content_->windowTitle());
    content_->setFocus();
}

void Sheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A sheet hangs from the top of its window, centred across it.
    if (const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect frame = owner->geometry();
        move(frame.center().x() - width() / 2, frame.top() + 28);
    }
}

void Sheet::done(int result) {
    QDialog::done(result);
    // std::exchange empties the callback before it runs, so a second done() call runs nothing.
    if (auto onClosed = std::exchange(onClosed_, nullptr)) onClosed();
}

}  // namespace lumivid
