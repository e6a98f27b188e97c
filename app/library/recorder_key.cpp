/*
 * Holds the text of the bound global shortcut, which is empty unless the binding is bound, and
 * emits changed only when that text differs.
 */
#include "app/library/recorder_key.h"

namespace lumivid {

void RecorderKey::setBinding(const HotKeyBinding& binding) {
    const QString text = binding.state == HotKeyBinding::State::bound ? QString::fromStdString(binding.trigger)
                                                                      : QString();
    if (text == text_) return;
    text_ = text;
    emit changed();
}

}  // namespace lumivid
