/*
 * Tests the error types: the names reports print for each domain, an Error's message kept apart
 * from its cause chain built by `because`, codes that match only within their own domain, Result
 * holding a value or an Error, and `logError` writing through Qt's logging. The log test routes
 * Qt's messages into a local list through the file-scope `captured` pointer, which must be set
 * before logging and cleared before the test returns.
 */
#include "core/common/error.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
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
        {ErrorDomain::platform, "Platform"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorDomainName(c.domain), c.name);
}

TEST(ErrorCause, StaysApartFromTheMessage) {
    const Error plain{ErrorDomain::lumivid, "The project file could not be read."};
    EXPECT_TRUE(plain.cause.empty());
    EXPECT_EQ(plain.describe(), "Lumivid 0: The project file could not be read.");

    // An empty cause adds nothing, so the chain keeps only the path and no trailing separator.
    const Error why = Error(plain).because("/reels/a/project.json").because("");
    EXPECT_EQ(why.message, plain.message);
    EXPECT_EQ(why.cause, "/reels/a/project.json");

    const Error underneath = Error::fromLibrary(ErrorDomain::ffmpeg, -2, "The movie \"raw.mov\" could not be opened",
                                                "No such file or directory");
    // Wrapping another Error turns its whole `describe()` text, library detail in parentheses
    // included, into the cause, while the outer message stays as written.
    const Error wrapped = Error{ErrorDomain::exporting, "Couldn’t read the recording."}.because(underneath);
    EXPECT_EQ(wrapped.message, "Couldn’t read the recording.");
    EXPECT_EQ(wrapped.cause, "FFmpeg -2: The movie \"raw.mov\" could not be opened (No such file or directory)");
    EXPECT_EQ(wrapped.describe(),
              "Lumivid.Export 0: Couldn’t read the recording. (FFmpeg -2: The movie \"raw.mov\" could not "
              "be opened (No such file or directory))");

    // Causes pile up in the order they were found.
    EXPECT_EQ(Error(why).because("it is a folder").cause, "/reels/a/project.json; it is a folder");
}

// Codes are named, and a name only matches in its own domain: the engine's movieTooLarge and a
// synthetic code with the same number are different failures.
TEST(ErrorCode, NamesMatchOnlyTheirOwnDomainAndNumber) {
    // Built from a named code, the error takes the lumivid domain and the code's number, 11, shown
    // in `describe()`.
    const Error tooLarge{LumividCode::movieTooLarge, "The movie is too large."};
    EXPECT_EQ(tooLarge.domain, ErrorDomain::lumivid);
    EXPECT_EQ(tooLarge.describe(), "Lumivid 11: The movie is too large.");
    const struct {
        Error error;
        bool isTooLarge;
        bool isNotAReel;
    } cases[] = {
        {tooLarge, true, false},
        {Error{LumividCode::notAReel, "The folder holds no recording."}, false, true},
        {Error{LumividCode::captureFailed, "The screen could not be recorded."}, false, false},
        {Error::fromLibrary(ErrorDomain::ffmpeg, 11, "A library failure numbered 11."), false, false},
        {Error{ErrorDomain::lumivid, "A failure without a code."}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.is(LumividCode::movieTooLarge), c.isTooLarge) << c.error.describe();
        EXPECT_EQ(c.error.is(LumividCode::notAReel), c.isNotAReel) << c.error.describe();
    }
    EXPECT_FALSE(Error(SyntheticCode::writeFailed, "").is(LumividCode::noVideoTrack)) << "same number, other domain";
    // A bare number of our own cannot be written: it would be a code nobody can look up.
    static_assert(!std::is_constructible_v<Error, ErrorDomain, int, std::string>);
}

TEST(ErrorResult, CarriesAValueOrTheError) {
    // Result converts implicitly from either a value or an Error; both `ok()` and the bool
    // conversion report which one it holds.
    const Result<int> value = 7;
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(*value, 7);
    const Result<int> failed = Error{ErrorDomain::cancelled, "The render was stopped."};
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
// `capture` drops every line while this is null, so messages from outside the log test go nowhere.
std::vector<CapturedLine>* captured = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (captured != nullptr) captured->push_back({type, QString::fromUtf8(context.category), text});
}

TEST(ErrorLog, WritesTheWholeErrorInTheLayersCategory) {
    std::vector<CapturedLine> lines;
    captured = &lines;
    // The previous handler is put back and the pointer cleared before any assertion, because a
    // failed ASSERT returns early and would leave `captured` pointing at the dead local list.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    logError(lcExport(), "Exporting /tmp/demo.mp4",
             Error{ErrorDomain::exporting, "Couldn’t read the recording."}.because("Invalid data"));
    // Rules turn a layer off as for any Qt category.
    QLoggingCategory::setFilterRules(QStringLiteral("lumivid.export.warning=false"));
    logError(lcExport(), "Exporting again", Error{ErrorDomain::exporting, "Writing failed."});
    // The rules are cleared again so later tests see every category's warnings.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    captured = nullptr;

    ASSERT_EQ(lines.size(), 1u);
    // The line arrives as a warning in the layer's category and holds the context, the domain with
    // its code, the message and the cause.
    EXPECT_EQ(lines[0].type, QtWarningMsg);
    EXPECT_EQ(lines[0].category, "lumivid.export");
    for (const char* part :
         {"Exporting /tmp/demo.mp4", "Lumivid.Export 0", "Couldn’t read the recording.", "Invalid data"}) {
        EXPECT_TRUE(lines[0].text.contains(QString::fromUtf8(part))) << lines[0].text.toStdString();
    }
}

}  // namespace
}  // namespace lumivid
