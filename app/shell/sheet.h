#pragma once

#include <QDialog>

#include <functional>

namespace lumivid {

// A sheet of the main window: a window-modal dialog in the dark look holding one view. However
// it goes away (its view's own ending, Esc, the window manager's close button), `onClosed`
// runs once so the flag that presented it can be cleared.
class Sheet : public QDialog {
    Q_OBJECT

public:
    Sheet(QWidget* content, std::function<void()> onClosed, QWidget* parent);

    QWidget* content() const { return content_; }

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* content_ = nullptr;
    std::function<void()> onClosed_;
};

}  // namespace lumivid
