#include <QLocale>
#include <QTime>

#include <gtest/gtest.h>

#include "app/theme/time_of_day.h"

namespace lumivid {
namespace {

// A time of day never shows its seconds, whatever the locale's own short form says.
TEST(TimeOfDay, ShowsHoursAndMinutesInTheLocalesOwnWay) {
    const QTime evening(21, 5, 12, 345);
    const QTime morning(9, 7, 59);
    const struct {
        QLocale locale;
        const char* evening;
        const char* morning;
    } cases[] = {
        {QLocale::c(), "21:05", "09:07"},  // the C.UTF-8 locale: its short form has seconds
        {QLocale(QStringLiteral("en_US")), "9:05 PM", "9:07 AM"},
        {QLocale(QStringLiteral("de_DE")), "21:05", "09:07"},
        {QLocale(QStringLiteral("en_GB")), "21:05", "09:07"},
        {QLocale(QStringLiteral("fi_FI")), "21.05", "9.07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // A locale may put a narrow no-break space before AM/PM; the eye reads a space.
        const auto shown = [&](const QTime& time) {
            return timeOfDay(time, c.locale).replace(QChar(0x202F), QLatin1Char(' ')).toStdString();
        };
        EXPECT_EQ(shown(evening), c.evening);
        EXPECT_EQ(shown(morning), c.morning);
    }
}

TEST(TimeOfDay, PatternLosesSecondsAndTheirSeparatorOnly) {
    const struct {
        const char* pattern;
        const char* without;
    } cases[] = {
        {"HH:mm:ss", "HH:mm"},
        {"HH:mm", "HH:mm"},
        {"h:mm:ss AP", "h:mm AP"},
        {"H.mm.ss", "H.mm"},
        {"HH:mm:ss.zzz", "HH:mm"},
        {"HH:mm:s", "HH:mm"},
        {"AP h:mm:ss", "AP h:mm"},
        {"HH 'h' mm 'ss' ss", "HH 'h' mm 'ss'"},  // quoted text stays, even when it reads "ss"
        {"HH:mm:ss t", "HH:mm t"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timePatternWithoutSeconds(QString::fromUtf8(c.pattern)).toStdString(), c.without) << c.pattern;
    }
}

}  // namespace
}  // namespace lumivid
