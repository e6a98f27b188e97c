#pragma once

#include <QWidget>

class QLabel;

namespace lumivid {

class DarkButton;

// An alert in the application's look: a warning sign, a title, the message and OK. Return and
// Esc press OK. It is shown over the main window as a sheet, or, with no window on screen to sit
// on, as a small window of its own in the middle of the screen that holds the application until
// it is dismissed.
class AlertView : public QWidget {
    Q_OBJECT

public:
    AlertView(const QString& title, const QString& text, QWidget* parent = nullptr);

    QString title() const;
    QString text() const;
    DarkButton* okButton() const { return ok_; }

    // Shows the alert over `window` (a sheet) or, when `window` is null or hidden, on its own.
    static AlertView* present(const QString& title, const QString& text, QWidget* window);

    static constexpr int alertWidth = 380;

signals:
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    DarkButton* ok_ = nullptr;
};

}  // namespace lumivid
