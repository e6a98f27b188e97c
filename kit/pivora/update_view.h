#pragma once

#include <QWidget>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace pivora {

class Updater;

// The content of the "Software Update" window: the icon, a title, the detail of the updater's
// phase and its buttons. Redraws whenever the updater's phase changes. It has no default button,
// ignores Return and lets no button take the keyboard focus (so Tab then Space press nothing)
// until armed, by the user opening it or clicking into it, so that a window that opened by
// itself under the user's typing is never answered by keys meant for another window.
class UpdateView : public QWidget {
    Q_OBJECT

public:
    UpdateView(Updater& updater, QWidget* parent = nullptr);

    // From now on the last button is the default one and Return presses it; the buttons take
    // the focus, so Tab and Space reach them.
    void arm();
    bool armed() const { return armed_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void markDefault();
    void clearDetailAndButtons();
    QLabel* addNotes();

    Updater& updater_;
    bool updaterGone_ = false;
    bool armed_ = false;
    QLabel* title_ = nullptr;
    QVBoxLayout* detail_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
};

}  // namespace pivora
