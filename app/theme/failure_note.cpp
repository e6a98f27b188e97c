#include "app/theme/failure_note.h"

#include "app/theme/ink.h"
#include "app/theme/typo.h"

namespace lumivid {

FailureNote::FailureNote(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(Typo::small());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Ink::warn());
    setPalette(palette);
    hide();
}

void FailureNote::report(const Status& outcome) {
    say(outcome ? QString() : QString::fromStdString(outcome.error().message));
}

void FailureNote::say(const QString& message) {
    setText(message);
    setAccessibleName(message);
    // Under a fixed width (a sheet sized by its content) the wrapped lines get their height for
    // that width; the content's size hint would otherwise assume one long line and cut them.
    if (minimumWidth() == maximumWidth()) setFixedHeight(heightForWidth(maximumWidth()));
    setVisible(!message.isEmpty());
}

}  // namespace lumivid
