#pragma once

#include "app/theme/dark_button.h"

namespace lumivid {

// The library header's Record button: a white dot, "Record" and the global shortcut in small
// figures (only once the desktop has bound one), on the record kind of the dark button.
class RecordButton : public DarkButton {
    Q_OBJECT

public:
    explicit RecordButton(QWidget* parent = nullptr);

    QString keysText() const { return keys_; }
    // The bound key as the desktop names it; empty shows none.
    void setKeys(const QString& keys);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString keys_;
};

}  // namespace lumivid
