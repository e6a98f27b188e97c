/*
 * Switches LC_NUMERIC to a decimal-comma locale for the object's life. It tries installed German
 * and French names first; otherwise it compiles de_DE with localedef into folder_ and points
 * LOCPATH there. The destructor restores the saved locale and clears LOCPATH only if it was set.
 */
#include "support/comma_locale.h"

#include <QProcess>
#include <QString>
#include <clocale>
#include <cstdlib>

namespace lumivid::test {

CommaLocale::CommaLocale() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, since the returned name may be overwritten by the next setlocale call; a null result
    // becomes "C".
    saved_ = current != nullptr ? current : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            active_ = true;
            return;
        }
    }
    QProcess localedef;
    localedef.start("localedef",
                    {"-i", "de_DE", "-f", "UTF-8", QString::fromStdString((folder_ / "de_DE.UTF-8").string())});
    if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0) {
        reason_ = "cannot build a locale with a decimal comma";
        return;
    }
    ::setenv("LOCPATH", folder_.path().c_str(), 1);  // setlocale reads it on every call
    setLocPath_ = true;
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        reason_ = "cannot load the built locale";
        return;
    }
    active_ = true;
}

CommaLocale::~CommaLocale() {
    std::setlocale(LC_NUMERIC, saved_.c_str());
    if (setLocPath_) ::unsetenv("LOCPATH");
}

}  // namespace lumivid::test
