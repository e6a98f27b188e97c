/*
 * Runs the maker's command-line tool as a child process and checks that what it makes passes the
 * updater's own checks. A "key" run writes a secret key file and prints the public key in base64.
 * An "archive" run zips a release folder signed with that key file and prints a feed. The feed is
 * then decoded and tested against the zip's length and signature, and the zip is staged and
 * validated as a downloaded update would be, so each step depends on what the step before it
 * produced.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "pivora/update_feed.h"
#include "pivora/update_logic.h"
#include "pivora/update_staging.h"
#include "update_fixture.h"

namespace pivora {
namespace {

QByteArray runTool(const QStringList& arguments) {
    QProcess tool;
    tool.start(KIT_TEST_MAKE_UPDATE, arguments);
    // Waits up to 30 seconds; a timeout or a nonzero exit fails the test but still returns what
    // was printed, trimmed of the trailing newline so it can be decoded as is.
    EXPECT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput().trimmed();
}

// The maker's tool makes a key and an update the updater accepts, feed and all.
TEST(MakeUpdateToolTest, MakesAKeyAndASignedUpdateWithItsFeed) {
    test::UpdateFixture fixture;
    const QString keyFile = QString::fromStdString((fixture.temp / "maker.key").string());
    const QString publicKey = QString::fromLatin1(runTool({"key", keyFile}));
    // The printed key must decode to 32 bytes, the size of an Ed25519 public key.
    EXPECT_EQ(QByteArray::fromBase64(publicKey.toLatin1()).size(), 32);
    // The secret key file must be readable by neither group nor others.
    EXPECT_EQ(QFile(keyFile).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions{});

    const QString release = fixture.release("1.1");
    const QString zip = QString::fromStdString((fixture.temp / "Lumivid-1.1.zip").string());
    const auto feed = UpdateFeed::decode(
        runTool({"archive", keyFile, release, zip, "https://example.org/l.zip", "https://example.org/page"}));
    ASSERT_TRUE(feed.has_value());
    EXPECT_EQ(feed->version, "1.1");
    EXPECT_EQ(feed->url, "https://example.org/page");
    ASSERT_TRUE(feed->download.has_value());
    QFile archive(zip);
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray bytes = archive.readAll();
    EXPECT_EQ(feed->download->length, bytes.size());
    EXPECT_TRUE(UpdateLogic::verify(bytes, feed->download->edSignature, publicKey));

    // The same signature is checked again, this time against the zip file on disk rather than
    // bytes in memory.
    const Status signed_ = UpdateStaging::checkSignature(zip, feed->download->edSignature, publicKey);
    EXPECT_TRUE(signed_) << (signed_ ? std::string() : signed_.error().describe().toStdString());

    const Result<QString> staged = UpdateStaging::stage(zip, "1.1", fixture.stagingRoot());
    ASSERT_TRUE(staged) << staged.error().describe().toStdString();
    const Status valid = UpdateStaging::validate(*staged, test::UpdateFixture::appId, "1.1", publicKey);
    EXPECT_TRUE(valid) << (valid ? std::string() : valid.error().describe().toStdString());
}

}  // namespace
}  // namespace pivora
