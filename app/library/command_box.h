#pragma once

#include <QWidget>

class QLabel;

namespace lumivid {

class DarkButton;

// A command for the user to type in a terminal, on a line of its own in monospaced letters,
// with a button that copies it: a command copied is a command not mistyped.
class CommandBox : public QWidget {
    Q_OBJECT

public:
    explicit CommandBox(const QString& command, QWidget* parent = nullptr);

    QString command() const;
    DarkButton* copyButton() const { return copy_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_ = nullptr;
    DarkButton* copy_ = nullptr;
};

}  // namespace lumivid
