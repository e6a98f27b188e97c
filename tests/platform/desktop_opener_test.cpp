#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUrl>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/desktop/desktop_opener.h"
#include "platform/desktop/freedesktop_file_manager.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

// Puts `folder` alone on PATH for the test's length, so the desktop's own xdg-open (or its
// absence) plays no part.
class PathOnly {
public:
    explicit PathOnly(const fs::path& folder) : saved_(qgetenv("PATH")) { qputenv("PATH", folder.c_str()); }
    ~PathOnly() { qputenv("PATH", saved_); }
    PathOnly(const PathOnly&) = delete;
    PathOnly& operator=(const PathOnly&) = delete;

private:
    QByteArray saved_;
};

// An xdg-open that writes down its arguments, one a line, and exits with `status`. Only the
// shell's built-ins run: PATH holds nothing else.
void writeFakeOpener(const fs::path& folder, int status) {
    const fs::path script = folder / "xdg-open";
    test::writeFile(script,
                    "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"${0%/*}/arguments\"\nexit " + std::to_string(status) + "\n");
    fs::permissions(script, fs::perms::owner_all);
}

// Runs the event loop until `answer` holds; the deadline only bounds a failing run.
void waitFor(const std::optional<Status>& answer) {
    const QDeadlineTimer deadline(20000);
    while (!answer && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

TEST(DesktopOpenerTest, SaysWhenNothingOnTheDesktopOpensIt) {
    const struct {
        const char* what;
        std::optional<int> exitStatus;  // none: no xdg-open installed
        const char* failure;            // the message; null when it opens
    } cases[] = {
        {"a program opens it", 0, nullptr},
        {"no program is set for it", DesktopOpener::kNoProgram, "No program to open this is installed."},
        {"xdg-open is not installed", std::nullopt, "No program to open this is installed."},
        {"the program set for it fails", 4, "The program chosen to open this failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir bin;
        test::TempDir files;
        if (c.exitStatus) writeFakeOpener(bin.path(), *c.exitStatus);
        // A name that reads as an option were it handed over as a bare path.
        const fs::path file = files / "-n odd name.mp4";
        test::writeFile(file, "movie");
        const PathOnly path(bin.path());

        DesktopOpener opener;
        std::optional<Status> answer;
        const QUrl url = QUrl::fromEncoded(FreedesktopFileManager::fileUri(file), QUrl::StrictMode);
        opener.open(url, [&](Status status) { answer = std::move(status); });
        EXPECT_FALSE(answer.has_value()) << "answered before the opener ran";
        waitFor(answer);
        ASSERT_TRUE(answer.has_value());

        EXPECT_EQ(answer->ok(), c.failure == nullptr);
        if (c.failure != nullptr && !answer->ok()) {
            EXPECT_EQ(answer->error().message, c.failure);
            EXPECT_EQ(answer->error().code, c.exitStatus.value_or(DesktopOpener::kNoProgram));
        }
        if (c.exitStatus) {
            EXPECT_EQ(test::readFile(bin / "arguments"), url.toEncoded().toStdString() + "\n")
                << "the file's address, as one argument";
        }
    }
}

}  // namespace
}  // namespace lumivid
