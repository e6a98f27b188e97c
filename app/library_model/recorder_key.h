#pragma once

#include <QObject>
#include <QString>

#include "platform/hot_key/global_hot_key.h"

namespace lumivid {

// The key that starts and stops a recording from any program, as the desktop bound it: what the
// Record button, the recording bar and the first-run steps show beside their words, so that none
// of them names a key that does nothing. Empty while no key is bound (not yet, the desktop
// refused it, or bound without saying which key).
class RecorderKey : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // "Ctrl+Alt+R" as the desktop names it; empty without one.
    const QString& text() const { return text_; }
    // A key is bound, whether or not the desktop said which.
    bool bound() const { return bound_; }
    void setBinding(const HotKeyBinding& binding);

signals:
    void changed();

private:
    QString text_;
    bool bound_ = false;
};

}  // namespace lumivid
