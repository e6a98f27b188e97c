#include "app/theme/failure_note.h"

#include <QEvent>

#include "app/theme/colour_mix.h"
#include "app/theme/ink.h"
#include "app/theme/typo.h"

namespace lumivid {

FailureNote::FailureNote(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(Typo::small());
    takeColour();
    hide();
}

void FailureNote::takeColour() {
    // Read against the window behind the note, as it is now: a window that turns light or dark
    // gives the note its colour anew.
    colouring_ = true;
    QPalette palette = this->palette();
    const QColor ground = palette.color(QPalette::Window);
    palette.setColor(QPalette::WindowText, readableOn(Ink::warn(), ground));
    setPalette(palette);
    colouring_ = false;
}

void FailureNote::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && !colouring_) takeColour();
    QLabel::changeEvent(event);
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
