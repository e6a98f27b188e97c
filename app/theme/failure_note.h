#pragma once

#include <QLabel>

#include "core/common/error.h"

namespace lumivid {

// A line beside a button saying in plain words why what it asked for did not happen (the
// desktop has no settings program, say). Hidden until there is something to say; plain text,
// wrapped, in the warning colour, deepened on a light window until it reads there (4.5 : 1).
class FailureNote : public QLabel {
    Q_OBJECT

public:
    explicit FailureNote(QWidget* parent = nullptr);

    // Shows `message`, or hides the note when it is empty (the next try went well).
    void say(const QString& message);
    // The error's message after a failure; hidden after a success.
    void report(const Status& outcome);

protected:
    void changeEvent(QEvent* event) override;

private:
    void takeColour();
    bool colouring_ = false;
};

}  // namespace lumivid
