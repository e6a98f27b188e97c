/*
 * Installs the recorder toggle's global key and words the messages shown when it cannot be had. A
 * missing service or a failed registration is logged and reported through the optional callback.
 * Either way the caller carries on.
 */
#include "app/shell/hot_key_setup.h"

#include <QObject>

#include "app/log/app_log.h"
#include "platform/hot_key/global_hot_key.h"

namespace lumivid {

QString HotKeySetup::failureMessage() {
    return QObject::tr("Ctrl+Alt+R is not available: another program may be using it");
}

QString HotKeySetup::refusalMessage(const HotKeyBinding& binding) {
    return QString::fromStdString(binding.problem) + QLatin1Char(' ') +
           QObject::tr("Bind “lumivid --toggle-recording” to a key in its keyboard settings instead.");
}

bool HotKeySetup::install(GlobalHotKey* hotKey, std::function<void()> action, const Report& reportFailure) {
    if (hotKey == nullptr) {
        qCWarning(shellLog) << "no global hot key service";
        if (reportFailure) reportFailure(failureMessage());
        return false;
    }
    hotKey->setAction(std::move(action));
    const Status status = hotKey->registerKey(KeyCombination::recorderToggle());
    // On failure, the error's cause goes only to the log; the user sees the general message.
    if (status) return true;
    qCWarning(shellLog) << "Ctrl+Alt+R not registered:" << QString::fromStdString(status.error().cause);
    if (reportFailure) reportFailure(failureMessage());
    return false;
}

}  // namespace lumivid
