#include "app/theme/time_of_day.h"

#include <QRegularExpression>

namespace lumivid {

QString timePatternWithoutSeconds(const QString& pattern) {
    // Seconds with their leading separator ("HH:mm:ss" → "HH:mm", "h.mm.ss AP" → "h.mm AP"),
    // and fractions of a second after them.
    static const QRegularExpression seconds(QStringLiteral("[^A-Za-z]*s{1,2}(?:[.,]?z{1,3})?"));
    // Text inside single quotes is literal: every other piece between quotes is pattern.
    QStringList pieces = pattern.split(QLatin1Char('\''));
    for (qsizetype i = 0; i < pieces.size(); i += 2) pieces[i].remove(seconds);
    return pieces.join(QLatin1Char('\'')).trimmed();
}

QString timeOfDay(const QTime& time, const QLocale& locale) {
    return locale.toString(time, timePatternWithoutSeconds(locale.timeFormat(QLocale::ShortFormat)));
}

}  // namespace lumivid
