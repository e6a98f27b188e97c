/*
 * Table-driven tests of version comparison, the C library requirement, signature checks, feed
 * decoding and encoding, and the wording of relative times. Each row pairs inputs with the
 * expected answer, and a failing row prints its inputs.
 */
#include <gtest/gtest.h>

#include <QString>

#include <optional>

#include "pivora/update_feed.h"
#include "pivora/update_logic.h"
#include "update_fixture.h"

namespace pivora {
namespace {

struct NewerCase {
    const char* offered;
    const char* running;
    bool newer;
};

// The rows require digit runs to compare by value ("1.10" beats "1.9") with leading zeros not
// counting ("1.01" is not newer than "1.1"), and a longer version to win when the shorter one is
// its prefix. Runs longer than 64 bits must still compare, and an empty offered version is never
// newer.
TEST(UpdateLogicTest, IsNewerComparesRunsOfDigitsByValue) {
    const NewerCase cases[] = {
        {"1.2", "1.2", false},   {"1.2", "1.10", false},
        {"1.10", "1.9", true},   {"2.0.1", "2.0", true},
        {"2.0", "2.0.1", false}, {"1.1", "1.0", true},
        {"1.0", "1.1", false},   {"10", "9", true},
        {"1.01", "1.1", false},  {"1.0b2", "1.0b1", true},
        {"1.0B", "1.0b", false}, {"", "1.0", false},
        {"2", "", true},         {"99999999999999999999.1", "99999999999999999999.0", true},
        {"../x", "1.0", false},  {"2/../x", "1.0", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdateLogic::isNewer(c.offered, c.running), c.newer) << c.offered << " against " << c.running;
    }
}

struct SystemCase {
    std::optional<QString> minimum;
    bool supported;
};

TEST(UpdateLogicTest, SystemSupportsComparesTheCLibrarysMajorMinorPatch) {
    const CLibraryVersion cLibrary{2, 36, 1};
    const SystemCase cases[] = {
        {std::nullopt, true}, {QString(), true},  {"2", true},   {"2.37", false},  {"2.36.1", true},
        {"2.36.2", false},    {"1.99.9", true},   {"3", false},  {"2.x.1", true},  {"2.x.37", false},
        {"..2..36", true},    {"2.36.1.9", true}, {"x", true},   {"2.36.0", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdateLogic::systemSupports(c.minimum, cLibrary), c.supported)
            << c.minimum.value_or("(absent)").toStdString();
    }
}

TEST(UpdateLogicTest, TheRunningVersionIsTheCLibrarys) {
    // Holds only on a glibc 2.x system with a minor version of 17 or later.
    const CLibraryVersion running = UpdateLogic::runningCLibraryVersion();
    EXPECT_EQ(running.major, 2) << "glibc 2.x";
    EXPECT_GE(running.minor, 17);
}

TEST(UpdateLogicTest, VerifyAcceptsOnlyTheMakersSignatureOverTheWholeArchive) {
    const auto key = test::SigningKey::make();
    const auto other = test::SigningKey::make();
    const QByteArray archive = "PK\x03\x04 an archive";
    const QString signature = key.signature(archive);
    const QString publicKey = key.publicBase64();
    QByteArray changed = archive;
    // Index 5 lies inside the signed bytes, so a single changed byte must break the signature.
    changed[5] = 'X';

    EXPECT_TRUE(UpdateLogic::verify(archive, signature, publicKey));
    EXPECT_TRUE(UpdateLogic::verify({}, key.signature({}), publicKey)) << "an empty archive, signed";
    EXPECT_FALSE(UpdateLogic::verify(changed, signature, publicKey)) << "a changed byte";
    EXPECT_FALSE(UpdateLogic::verify(archive, other.signature(archive), publicKey)) << "another key";
    // 40 characters is less than the 88-character base64 of a 64-byte signature.
    EXPECT_FALSE(UpdateLogic::verify(archive, signature.left(40), publicKey)) << "a truncated signature";
    EXPECT_FALSE(UpdateLogic::verify(archive, "not base64!", publicKey));
    EXPECT_FALSE(UpdateLogic::verify(archive, signature, "***"));
    // Keys one byte short (31) and one byte long (33) are refused, even though their leading bytes
    // match the real key.
    EXPECT_FALSE(UpdateLogic::verify(archive, signature, QString::fromLatin1(key.publicKey.left(31).toBase64())));
    EXPECT_FALSE(UpdateLogic::verify(archive, signature, QString::fromLatin1((key.publicKey + 'x').toBase64())));
}

struct FeedCase {
    const char* json;
    bool readable;
};

TEST(UpdateFeedTest, DecodesRequiredAndOptionalKeys) {
    // Rows require version and url as strings, notes as a string if present, and a download with
    // url, an integer length and edSignature; unknown keys are ignored, and anything that is not a
    // JSON object is refused.
    const FeedCase cases[] = {
        {R"({"version":"2.0","url":"https://x/p"})", true},
        {R"({"version":"2.0","url":"https://x/p","extra":[1,2]})", true},
        {R"({"version":"2.0","url":"https://x/p","download":{"url":"https://x/a.zip","length":12,"edSignature":"AA=="}})",
         true},
        {R"({"version":"2.0","url":"https://x/p","download":{"url":"https://x/a.zip","length":12}})", false},
        {R"({"version":"2.0","url":"https://x/p","download":{"url":"https://x/a.zip","length":"12","edSignature":"A"}})",
         false},
        {R"({"version":"2.0","url":"https://x/p","download":{"url":"https://x/a.zip","length":1.5,"edSignature":"A"}})",
         false},
        {R"({"version":2.0,"url":"https://x/p"})", false},
        {R"({"url":"https://x/p"})", false},
        {R"({"version":"2.0","url":"https://x/p","notes":7})", false},
        {R"([1,2])", false},
        {"<html>not a feed</html>", false},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateFeed::decode(c.json).has_value(), c.readable) << c.json;
}

TEST(UpdateFeedTest, EncodesWhatItDecodes) {
    // A length of 123456789012 does not fit in 32 bits, so the round trip also tests wide lengths.
    UpdateFeed feed{"2.1", "https://example.org/lumivid", QString("Notes"), std::nullopt,
                    UpdateFeed::Download{"https://example.org/l.zip", 123456789012, "c2ln"}};
    EXPECT_EQ(UpdateFeed::decode(feed.encode()), feed);
    feed.download.reset();
    feed.notes.reset();
    EXPECT_EQ(UpdateFeed::decode(feed.encode()), feed);
    EXPECT_FALSE(feed.encode().contains("notes")) << "absent keys are left out";
}

}  // namespace
}  // namespace pivora

#include "pivora/relative_time.h"

namespace pivora {
namespace {

TEST(RelativeTimeTest, SaysHowLongAgoInWords) {
    // A fixed now keeps the wording independent of the clock. Twenty seconds reads "now", 5
    // minutes 30 seconds rounds down to "5 minutes", 14 days reads "2 weeks", and 400 days reads
    // "1 year".
    const QDateTime now(QDate(2026, 3, 12), QTime(15, 30));
    const struct {
        QDateTime then;
        const char* words;
    } cases[] = {
        {now.addSecs(-20), "now"},
        {now.addSecs(-60), "1 minute ago"},
        {now.addSecs(-5 * 60 - 30), "5 minutes ago"},
        {now.addSecs(-3600), "1 hour ago"},
        {now.addSecs(-3 * 3600), "3 hours ago"},
        {now.addDays(-1), "yesterday"},
        {now.addDays(-3), "3 days ago"},
        {now.addDays(-14), "2 weeks ago"},
        {now.addDays(-400), "1 year ago"},
    };
    for (const auto& c : cases) EXPECT_EQ(relativeTime(c.then, now), c.words) << c.words;
}

}  // namespace
}  // namespace pivora
