#include "core/common/error.h"

#include <gtest/gtest.h>

#include <vector>

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include "core/common/log.h"

namespace lumivid {
namespace {

TEST(ErrorDomain, PrintsTheNamesReportsHaveAlwaysUsed) {
    const struct {
        ErrorDomain domain;
        const char* name;
    } cases[] = {
        {ErrorDomain::lumivid, "Lumivid"},          {ErrorDomain::ffmpeg, "FFmpeg"},
        {ErrorDomain::exporting, "Lumivid.Export"}, {ErrorDomain::cancelled, "Cancelled"},
        {ErrorDomain::fileSystem, "FileSystem"},    {ErrorDomain::imageQuant, "libimagequant"},
        {ErrorDomain::synthetic, "Synthetic"},      {ErrorDomain::exportSelfTest, "ExportSelfTest"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorDomainName(c.domain), c.name);
}

TEST(ErrorCause, StaysApartFromTheMessage) {
    const Error plain{ErrorDomain::lumivid, 0, "The project file could not be read."};
    EXPECT_TRUE(plain.cause.empty());
    EXPECT_EQ(plain.describe(), "Lumivid 0: The project file could not be read.");

    const Error why = Error(plain).because("/reels/a/project.json").because("");
    EXPECT_EQ(why.message, plain.message);
    EXPECT_EQ(why.cause, "/reels/a/project.json");

    const Error underneath{ErrorDomain::ffmpeg, -2, "The movie \"raw.mov\" could not be opened",
                           "No such file or directory"};
    const Error wrapped = Error{ErrorDomain::exporting, 0, "Couldn’t read the recording."}.because(underneath);
    EXPECT_EQ(wrapped.message, "Couldn’t read the recording.");
    EXPECT_EQ(wrapped.cause, "FFmpeg -2: The movie \"raw.mov\" could not be opened (No such file or directory)");
    EXPECT_EQ(wrapped.describe(),
              "Lumivid.Export 0: Couldn’t read the recording. (FFmpeg -2: The movie \"raw.mov\" could not "
              "be opened (No such file or directory))");

    // Causes pile up in the order they were found.
    EXPECT_EQ(Error(why).because("it is a folder").cause, "/reels/a/project.json; it is a folder");
}

TEST(ErrorResult, CarriesAValueOrTheError) {
    const Result<int> value = 7;
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(*value, 7);
    const Result<int> failed = Error{ErrorDomain::cancelled, 0, "The render was stopped."};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().domain, ErrorDomain::cancelled);
    EXPECT_TRUE(success().ok());
}

// Lines that reach Qt's message handler while a test runs.
struct CapturedLine {
    QtMsgType type;
    QString category;
    QString text;
};
std::vector<CapturedLine>* captured = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (captured != nullptr) captured->push_back({type, QString::fromUtf8(context.category), text});
}

TEST(ErrorLog, WritesTheWholeErrorInTheLayersCategory) {
    std::vector<CapturedLine> lines;
    captured = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    logError(lcExport(), "Exporting /tmp/demo.mp4",
             Error{ErrorDomain::exporting, 0, "Couldn’t read the recording."}.because("Invalid data"));
    // Rules turn a layer off as for any Qt category.
    QLoggingCategory::setFilterRules(QStringLiteral("lumivid.export.warning=false"));
    logError(lcExport(), "Exporting again", Error{ErrorDomain::exporting, 0, "Writing failed."});
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    captured = nullptr;

    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].type, QtWarningMsg);
    EXPECT_EQ(lines[0].category, "lumivid.export");
    for (const char* part :
         {"Exporting /tmp/demo.mp4", "Lumivid.Export 0", "Couldn’t read the recording.", "Invalid data"}) {
        EXPECT_TRUE(lines[0].text.contains(QString::fromUtf8(part))) << lines[0].text.toStdString();
    }
}

}  // namespace
}  // namespace lumivid
