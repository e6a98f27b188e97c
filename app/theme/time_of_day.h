#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

namespace lumivid {

// A time of day as the user's locale writes it in its short form, always without seconds:
// 21:05 in German or in the plain C locale (whose short form has seconds), 9:05 PM in US English.
QString timeOfDay(const QTime& time, const QLocale& locale = QLocale());

// The locale's short time pattern with the seconds (and anything finer) and the separator in
// front of them taken out; quoted literal text is left as it is.
QString timePatternWithoutSeconds(const QString& pattern);

}  // namespace lumivid
