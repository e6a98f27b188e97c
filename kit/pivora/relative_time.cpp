/*
 * Picks the largest fitting unit: minutes under an hour, hours within the same calendar day, then
 * days, weeks (7–29 days), 30-day months and 365-day years.
 */
#include "pivora/relative_time.h"

namespace pivora {

namespace {
QString ago(qint64 count, const char* unit) {
    return QStringLiteral("%1 %2%3 ago").arg(count).arg(QLatin1String(unit)).arg(count == 1 ? "" : "s");
}
}  // namespace

QString relativeTime(const QDateTime& then, const QDateTime& now) {
    const qint64 seconds = then.secsTo(now);
    // A `then` after `now` gives a negative count and reads "now" too.
    if (seconds < 60) return QStringLiteral("now");
    if (seconds < 3600) return ago(seconds / 60, "minute");
    // Counted in calendar dates, not elapsed time: 22:00 to 01:00 the next day is "yesterday".
    const qint64 days = then.date().daysTo(now.date());
    if (days == 0) return ago(seconds / 3600, "hour");
    if (days == 1) return QStringLiteral("yesterday");
    if (days < 7) return ago(days, "day");
    if (days < 30) return ago(days / 7, "week");
    if (days < 365) return ago(days / 30, "month");
    return ago(days / 365, "year");
}

}  // namespace pivora
