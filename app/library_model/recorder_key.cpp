/*
 * Keeps the bound key's text and flag. An unbound binding clears the text, and changed fires only
 * when either one differs.
 */
#include "app/library_model/recorder_key.h"

namespace lumivid {

void RecorderKey::setBinding(const HotKeyBinding& binding) {
    const bool bound = binding.state == HotKeyBinding::State::bound;
    const QString text = bound ? QString::fromStdString(binding.trigger) : QString();
    if (text == text_ && bound == bound_) return;
    text_ = text;
    bound_ = bound;
    emit changed();
}

}  // namespace lumivid
