#pragma once

#include <QWidget>

class QLabel;

namespace lumivid {

class DarkButton;

// An alert in the application's look: a warning sign, a title, the message and OK. Return and
// Esc press OK. It is shown over the main window as a sheet, or, with no window on screen to sit
// on, as a small window of its own in the middle of the screen that holds the application until
// it is dismissed.
//
// An alert that asks has two buttons instead of OK: the default one (Return presses it) and
// another to its left. Esc answers nothing there: neither answer is a way out, so the user
// chooses.
class AlertView : public QWidget {
    Q_OBJECT

public:
    enum class Answer { primary, secondary };

    AlertView(const QString& title, const QString& text, QWidget* parent = nullptr);
    AlertView(const QString& title, const QString& text, const QString& primary, const QString& secondary,
              QWidget* parent = nullptr);

    QString title() const;
    QString text() const;
    // OK, or the default answer of an alert that asks.
    DarkButton* okButton() const { return ok_; }
    // The other answer of an alert that asks; null for a plain alert.
    DarkButton* secondaryButton() const { return secondary_; }

    // Shows the alert over `window` (a sheet) or, when `window` is null or hidden, on its own.
    static AlertView* present(const QString& title, const QString& text, QWidget* window);
    // The same for an alert that asks; answered() says what the user chose.
    static AlertView* ask(const QString& title, const QString& text, const QString& primary,
                          const QString& secondary, QWidget* window);

    static constexpr int alertWidth = 380;

    // Takes the alert away unanswered, with the sheet or window it shows in, when what it asks
    // about has gone.
    void withdraw() { emit dismissed(); }

signals:
    // A button was pressed; the alert goes away.
    void answered(AlertView::Answer answer);
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static AlertView* show(AlertView* view, QWidget* window);
    void answer(Answer answer);

    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    DarkButton* ok_ = nullptr;
    DarkButton* secondary_ = nullptr;
};

}  // namespace lumivid
