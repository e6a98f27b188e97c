#pragma once

#include <QWidget>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace pivora {

class Updater;

// The content of the "Software Update" window: the icon, a title, the detail of the updater's
// phase and its buttons. Redraws whenever the updater's phase changes.
class UpdateView : public QWidget {
    Q_OBJECT

public:
    UpdateView(Updater& updater, QWidget* parent = nullptr);

private:
    void refresh();
    void clearDetailAndButtons();
    QLabel* addNotes();

    Updater& updater_;
    QLabel* title_ = nullptr;
    QVBoxLayout* detail_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
};

}  // namespace pivora
