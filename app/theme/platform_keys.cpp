/*
 * Rewrites a shortcut spelled with key signs into modifier names joined by "+", always in the
 * order Ctrl, Alt, Shift, whatever order the signs came in.
 */
#include "app/theme/platform_keys.h"

#include <QStringList>

namespace lumivid {

QString platformKeys(QStringView keys) {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool sawSign = false;
    QString key;
    for (const QChar c : keys) {
        switch (c.unicode()) {
            // The command sign counts as Ctrl; a repeated sign only sets its flag again.
            case u'⌘': control = sawSign = true; break;
            case u'⌥': alt = sawSign = true; break;
            case u'⇧': shift = sawSign = true; break;
            case u'⌫':
                key += QStringLiteral("Backspace");
                sawSign = true;
                break;
            case u'↩':
                key += QStringLiteral("Enter");
                sawSign = true;
                break;
            default: key += c; break;
        }
    }
    // Text with no sign, such as "F5", comes back as given.
    if (!sawSign) {
        return keys.toString();
    }
    QStringList parts;
    if (control) {
        parts << QStringLiteral("Ctrl");
    }
    if (alt) {
        parts << QStringLiteral("Alt");
    }
    if (shift) {
        parts << QStringLiteral("Shift");
    }
    // Signs alone leave no key: "⇧⌘" gives "Ctrl+Shift".
    if (!key.isEmpty()) {
        parts << key;
    }
    return parts.join(u'+');
}

}  // namespace lumivid
