/*
 * Tests the download half of the updater: a check against a feed served by the local test server,
 * then fetching the archive, verifying it, and unpacking it into the staging folder, or refusing
 * it with a message the user sees. Each test first has the fixture build a release, sign it and
 * publish its feed, and only then runs a check. It then inspects the resulting phase, the staged
 * copy and the list of requests the server saw. The helpers store the updater they create in the
 * test class, so a test body can read `updater` after calling them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <functional>

#include "pivora/update_archive.h"
#include "pivora/update_fetch.h"
#include "pivora/update_manifest.h"
#include "pivora/updater.h"
#include "pivora/window_host.h"
#include "update_fixture.h"

namespace pivora {
namespace {

using Kind = Updater::Phase::Kind;
// The failure texts the updater is expected to end with; they are compared exactly, typographic
// apostrophes included.
const QString notDownloaded = "The update file couldn’t be downloaded.";
const QString badSignature = "The update’s signature didn’t match, so it wasn’t installed.";
const QString incomplete = "The download was incomplete.";
const QString tooLarge = "The download was larger than expected.";
const QString mismatch = "The downloaded update didn’t match this app.";
const QString damaged = "The downloaded app’s code signature is damaged.";
const QString unsafe = "The update couldn’t be unpacked safely.";
const QString noApp = "The update didn’t contain an app.";
const QString tooLargeToDownload = "The update is too large to download.";

// A staged or refused update opens the "update" window, so every test closes it afterwards to keep
// the next test from inheriting it.
class UpdaterDownloadTest : public ::testing::Test {
protected:
    void TearDown() override { WindowHost::close("update"); }

    // Checks as the user would, with everything allowing an automatic download, and answers
    // where it ended.
    Updater::Phase checkAndDownload() {
        // Each call replaces any earlier updater with a fresh one from the fixture. `settle` waits
        // until it stops working, and EXPECT rather than ASSERT lets the phase still be returned
        // when it times out.
        updater = fixture.updater();
        updater->check(true);
        EXPECT_TRUE(test::UpdateFixture::settle(*updater));
        return updater->phase();
    }

    // Checks, downloads if it can, and answers the fractions the phase showed on the way.
    QList<double> downloadFractions(bool userInitiated) {
        updater = fixture.updater();
        QList<double> fractions;
        // Connected before the check so that the first downloading phase, at fraction 0, is
        // recorded too.
        QObject::connect(updater.get(), &Updater::phaseChanged, [&] {
            if (updater->phase().kind == Kind::downloading) fractions.append(updater->phase().fraction);
        });
        // Passing false here is the automatic check; the tests show that both kinds download when
        // everything allows it.
        updater->check(userInitiated);
        EXPECT_TRUE(test::UpdateFixture::settle(*updater));
        return fractions;
    }

    // Owns the temporary folders, the signing key and the server that the updater talks to.
    test::UpdateFixture fixture;
    std::unique_ptr<Updater> updater;
};

TEST_F(UpdaterDownloadTest, ANewerSignedVersionIsDownloadedWithProgressAndStaged) {
    const QString release = fixture.release("1.1");
    // Padding the release by 700 KiB puts the archive between two and three 262145-byte steps,
    // which the asserts below pin down.
    fixture.addNoise(release, 700 * 1024);
    const UpdateFeed feed = fixture.feedFor("1.1", fixture.archiveOf(release));
    fixture.publish(feed);

    const QList<double> fractions = downloadFractions(false);
    EXPECT_EQ(updater->phase(), Updater::Phase::ready(feed));
    ASSERT_TRUE(updater->stagedApp().has_value());
    // The staged copy lies under the staging root, in a folder named after the version, holding
    // the app folder.
    EXPECT_EQ(*updater->stagedApp(), fixture.stagingRoot() + "/1.1/Lumivid");
    EXPECT_FALSE(QFile::exists(fixture.stagingRoot() + "/update.zip")) << "the archive is removed after unpacking";
    // A symbolic link and an executable bit both have to survive the archive and the unpacking.
    EXPECT_EQ(QFile::symLinkTarget(*updater->stagedApp() + "/share/lumivid/notes.txt"),
              *updater->stagedApp() + "/share/lumivid/readme.txt");
    EXPECT_TRUE(QFileInfo(*updater->stagedApp() + "/bin/lumivid").isExecutable());
    // A report each time more than 256 KiB have come since the last, then the end.
    const double length = static_cast<double>(feed.download->length);
    ASSERT_GT(length, 2 * 262145);
    ASSERT_LT(length, 3 * 262145);
    // With a length of, say, 600000 the reports are 0, 262145/600000 ≈ 0.437, 524290/600000 ≈
    // 0.874 and 1.0: exactly two in between, since a third would need 786435 bytes.
    EXPECT_EQ(fractions, (QList<double>{0.0, 262145 / length, 2 * 262145 / length, 1.0}));
    EXPECT_EQ(fixture.installedVersion(), "1.0") << "nothing is installed while the application runs";
    EXPECT_NE(WindowHost::window("update"), nullptr) << "a staged version is announced";
}

TEST_F(UpdaterDownloadTest, ASmallArchivePublishesNoIntermediateProgress) {
    // Without padding the archive stays below 262145 bytes, so only the start and the end are
    // reported.
    const UpdateFeed feed = fixture.feedFor("1.1", fixture.archiveOf(fixture.release("1.1")));
    fixture.publish(feed);
    EXPECT_EQ(downloadFractions(true), (QList<double>{0.0, 1.0}));
    EXPECT_EQ(updater->phase().kind, Kind::ready);
}

// Each way an update can be wrong, made by the maker's hand or by someone in between, and
// the message it ends with. The installed version stays as it was in every case.
struct Refusal {
    const char* name;
    QString message;
    // Makes the release, publishes its feed; `fixture` serves the archive.
    std::function<void(test::UpdateFixture&)> publish;
};

// Builds a genuine 1.1 archive and its feed, whose length and signature fit the untouched bytes.
// It then lets `change` alter either one, so an altered archive no longer matches what the feed
// announces, and serves the result at /update.zip.
void standard(test::UpdateFixture& fixture, const std::function<void(UpdateFeed&, QByteArray&)>& change) {
    QByteArray archive = fixture.archiveOf(fixture.release("1.1"));
    UpdateFeed feed = fixture.feedFor("1.1", archive);
    change(feed, archive);
    fixture.server.serve("/update.zip", {200, archive, {}});
    fixture.publish(feed);
}

// A release whose archive holds `entries` besides a properly signed 1.1 folder.
void handMade(test::UpdateFixture& fixture, const QList<UpdateArchive::Entry>& extra) {
    const QString release = fixture.release("1.1");
    // The manifest is signed before the extra entries are added, so it does not cover them. The
    // feed is computed over the final zip, so the archive signature still holds and the refusal
    // has to come from unpacking or from the manifest check.
    test::succeed(UpdateManifest::sign(release, fixture.key.secretKey));
    auto entries = test::valueOf(UpdateArchive::entriesOf(release, "Lumivid"));
    entries += extra;
    const QString zip = release + ".zip";
    test::succeed(UpdateArchive::write(entries, zip));
    QFile file(zip);
    file.open(QIODevice::ReadOnly);
    fixture.publish(fixture.feedFor("1.1", file.readAll()));
}

// A file entry whose content is "x".
UpdateArchive::Entry file(const QString& name) { return {UpdateArchive::Entry::Kind::file, name, "x", {}, false}; }
UpdateArchive::Entry link(const QString& name, const QString& target) {
    return {UpdateArchive::Entry::Kind::link, name, {}, target, false};
}

TEST_F(UpdaterDownloadTest, EveryTamperedOrUnsafeUpdateIsRefusedWithItsMessage) {
    const Refusal cases[] = {
        {"archive 404", notDownloaded,
         [](auto& f) {
             // The feed points at a path the server was never told to serve.
             standard(f, [&f](UpdateFeed& feed, QByteArray&) { feed.download->url = f.server.url("/gone.zip"); });
         }},
        {"archive redirected to http", notDownloaded,
         [](auto& f) {
             standard(f, [&f](UpdateFeed& feed, QByteArray&) { feed.download->url = f.server.url("/moved.zip"); });
             // The redirect leads to plain http, which must not be followed, so the download
             // fails.
             f.server.serve("/moved.zip", {302, {}, "http://127.0.0.1:9/update.zip"});
         }},
        {"signed with another key", badSignature,
         [](auto& f) {
             standard(f, [](UpdateFeed& feed, QByteArray& archive) {
                 // A fresh key signs the very same bytes, so only the key differs.
                 feed.download->edSignature = test::SigningKey::make().signature(archive);
             });
         }},
        {"a changed byte in the zip", badSignature,
         [](auto& f) {
             standard(f, [](UpdateFeed&, QByteArray& archive) {
                 // Flipping the lowest bit of the middle byte keeps the length but breaks the
                 // signature.
                 archive[archive.size() / 2] = char(archive[archive.size() / 2] ^ 1);
             });
         }},
        {"a truncated signature", badSignature,
         [](auto& f) { standard(f, [](UpdateFeed& feed, QByteArray&) { feed.download->edSignature.chop(8); }); }},
        {"length one short of the archive", incomplete,
         [](auto& f) { standard(f, [](UpdateFeed& feed, QByteArray&) { feed.download->length -= 1; }); }},
        {"1024 bytes more than announced", incomplete,
         [](auto& f) { standard(f, [](UpdateFeed&, QByteArray& archive) { archive.append(QByteArray(1024, 'z')); }); }},
        {"1025 bytes more than announced", tooLarge,
         [](auto& f) { standard(f, [](UpdateFeed&, QByteArray& archive) { archive.append(QByteArray(1025, 'z')); }); }},
        {"a version that climbs out of the staging folder", mismatch,
         [](auto& f) {
             const QByteArray archive = f.archiveOf(f.release("1.1"));
             UpdateFeed feed = f.feedFor("2/../../x", archive);
             f.publish(feed);
         }},
        {"another application's id", mismatch,
         [](auto& f) { f.publish(f.feedFor("1.1", f.archiveOf(f.release("1.1", "app.someone.else")))); }},
        {"another version inside than announced", mismatch,
         [](auto& f) { f.publish(f.feedFor("1.1", f.archiveOf(f.release("1.1.1")))); }},
        {"a file that differs from the manifest", damaged,
         [](auto& f) {
             // The file is changed after the manifest is signed but before zipping. The archive
             // signature therefore matches, and only the manifest shows the change.
             const QString release = f.release("1.1");
             test::succeed(UpdateManifest::sign(release, f.key.secretKey));
             lumivid::test::writeFile((release + "/bin/lumivid").toStdString(), "#!/bin/sh\necho changed\n");
             test::succeed(
                 UpdateArchive::write(test::valueOf(UpdateArchive::entriesOf(release, "Lumivid")), release + ".zip"));
             QFile zip(release + ".zip");
             zip.open(QIODevice::ReadOnly);
             f.publish(f.feedFor("1.1", zip.readAll()));
         }},
        {"a file the manifest does not list", damaged, [](auto& f) { handMade(f, {file("Lumivid/lib/libextra.so")}); }},
        {"a manifest signed by another key", damaged,
         [](auto& f) {
             const auto other = test::SigningKey::make();
             // The archive is still signed by the fixture's key; only the manifest inside uses the
             // other one.
             f.publish(f.feedFor("1.1", f.archiveOf(f.release("1.1"), &other)));
         }},
        {"a name with ..", unsafe, [](auto& f) { handMade(f, {file("Lumivid/../../escaped.txt")}); }},
        {"an absolute name", unsafe, [](auto& f) { handMade(f, {file("/tmp/pivora-absolute.txt")}); }},
        {"a link out of the folder", unsafe, [](auto& f) { handMade(f, {link("Lumivid/lib/out", "../../../..")}); }},
        {"an absolute link", unsafe, [](auto& f) { handMade(f, {link("Lumivid/lib/etc", "/etc")}); }},
        {"a name given twice", unsafe, [](auto& f) { handMade(f, {file("Lumivid/app-info.json")}); }},
        {"no application in it", noApp,
         [](auto& f) {
             // The zip has a Lumivid top folder, but it holds only a document and no application.
             const QString folder = QString::fromStdString((f.temp / "not-an-app").string());
             QDir().mkpath(folder + "/docs");
             lumivid::test::writeFile((folder + "/docs/readme.txt").toStdString(), "hello");
             test::succeed(
                 UpdateArchive::write(test::valueOf(UpdateArchive::entriesOf(folder, "Lumivid")), folder + ".zip"));
             QFile zip(folder + ".zip");
             zip.open(QIODevice::ReadOnly);
             f.publish(f.feedFor("1.1", zip.readAll()));
         }},
    };
    // All cases share one fixture, and each republishes its own release and feed.
    // `checkAndDownload` gives every case a new updater.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.publish(fixture);
        const Updater::Phase phase = checkAndDownload();
        EXPECT_EQ(phase, Updater::Phase::failed(c.message));
        EXPECT_FALSE(updater->stagedApp().has_value());
        EXPECT_EQ(fixture.installedVersion(), "1.0");
        // Every case checks for every escape trace, not only its own, so an entry written outside
        // the staging folder is caught whichever case wrote it.
        EXPECT_FALSE(QFile::exists(QString::fromStdString((fixture.temp / "escaped.txt").string())));
        EXPECT_FALSE(QFile::exists("/tmp/pivora-absolute.txt"));
        EXPECT_FALSE(QFile::exists(fixture.cacheFolder + "/x")) << "the version stayed out of folder names";
        EXPECT_FALSE(QFile::exists(updater->downloadFile())) << "a refused download leaves no file";
        // Closes the failure window so that the next case starts without it.
        WindowHost::close("update");
    }
}

TEST_F(UpdaterDownloadTest, AnUnusableDownloadEntryOffersTheDownloadPage) {
    const QByteArray archive = fixture.archiveOf(fixture.release("1.1"));
    // A negative length, a plain-http address and no download entry at all each leave the update
    // only announced.
    for (const auto& change : std::initializer_list<std::function<void(UpdateFeed&)>>{
             [](UpdateFeed& feed) { feed.download->length = -1; },
             [](UpdateFeed& feed) { feed.download->url.replace("https:", "http:"); },
             [](UpdateFeed& feed) { feed.download.reset(); },
         }) {
        UpdateFeed feed = fixture.feedFor("1.1", archive);
        change(feed);
        fixture.publish(feed);
        checkAndDownload();
        EXPECT_EQ(updater->phase(), Updater::Phase::available(feed));
        EXPECT_FALSE(updater->canDownload(feed));
        // Asking for the download anyway leaves the phase unchanged.
        updater->download(feed);
        EXPECT_EQ(updater->phase(), Updater::Phase::available(feed));
    }
    // Across all three feeds the archive was never requested.
    EXPECT_FALSE(fixture.server.requests().contains("/update.zip"));
}

TEST_F(UpdaterDownloadTest, AnAnnouncedLengthOverTheLargestArchiveIsRefusedBeforeDownloading) {
    const QByteArray archive = fixture.archiveOf(fixture.release("1.1"));
    // Both the first length above the limit and a length near the 64-bit maximum are refused from
    // the feed alone.
    for (const std::int64_t length : {UpdateFetch::largestArchive + 1, std::numeric_limits<std::int64_t>::max() - 10}) {
        SCOPED_TRACE(length);
        UpdateFeed feed = fixture.feedFor("1.1", archive);
        feed.download->length = length;
        fixture.publish(feed);
        EXPECT_EQ(checkAndDownload(), Updater::Phase::failed(tooLargeToDownload));
        EXPECT_FALSE(fixture.server.requests().contains("/update.zip"));
    }
}

TEST_F(UpdaterDownloadTest, TheArchiveIsWrittenToDiskAsItArrives) {
    // Large enough that the network hands it over in many pieces.
    const QString release = fixture.release("1.1");
    fixture.addNoise(release, 600 * 1024);
    const QByteArray archive = fixture.archiveOf(release);
    fixture.server.serve("/update.zip", {200, archive, {}});
    const QString path = QString::fromStdString((fixture.temp / "download.zip").string());
    QNetworkAccessManager network;
    // Drives the fetcher without an updater: it is given the announced length, the test server's
    // TLS setup and the file to write to.
    UpdateFetch fetch(network, QUrl(fixture.server.url("/update.zip")), archive.size(),
                      fixture.server.clientConfiguration(), path);
    QSignalSpy finished(&fetch, &UpdateFetch::finished);
    QSignalSpy failed(&fetch, &UpdateFetch::failed);
    // `wait` listens only for `finished`. A failure therefore shows only after the 20-second
    // timeout, and the next line prints its message.
    ASSERT_TRUE(finished.wait(20000) || !failed.isEmpty());
    ASSERT_TRUE(failed.isEmpty()) << failed.first().first().toString().toStdString();
    // `finished` carries the number of bytes received.
    EXPECT_EQ(finished.first().first().value<std::int64_t>(), archive.size());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == archive);
}

TEST_F(UpdaterDownloadTest, WithoutAPublicKeyNothingIsDownloaded) {
    fixture.publish(fixture.feedFor("1.1", fixture.archiveOf(fixture.release("1.1"))));
    auto setup = fixture.setup();
    // With the key cleared the update is still announced, but the archive is never fetched.
    setup.appInfo.updatePublicKey.clear();
    Updater updater(setup);
    updater.check(true);
    ASSERT_TRUE(test::UpdateFixture::settle(updater));
    EXPECT_EQ(updater.phase().kind, Kind::available);
    EXPECT_FALSE(fixture.server.requests().contains("/update.zip"));
}

TEST_F(UpdaterDownloadTest, ACheckNeverOverwritesAReadyUpdate) {
    const UpdateFeed feed = fixture.feedFor("1.1", fixture.archiveOf(fixture.release("1.1")));
    fixture.publish(feed);
    ASSERT_EQ(checkAndDownload().kind, Kind::ready);
    // A newer 1.2 is published after 1.1 is ready.
    fixture.publish(UpdateFeed{"1.2", fixture.server.url("/download"), {}, {}, {}});
    updater->check(true);
    updater->check(false);
    EXPECT_EQ(updater->phase(), Updater::Phase::ready(feed));
    // Neither the user's check nor the automatic one asked for the feed again.
    EXPECT_EQ(fixture.server.requests().count("/feed.json"), 1) << "no network when ready";
}

}  // namespace
}  // namespace pivora

namespace pivora {
namespace {

TEST_F(UpdaterDownloadTest, AnArchiveRedirectThatStaysOnHttpsIsFollowed) {
    UpdateFeed feed = fixture.feedFor("1.1", fixture.archiveOf(fixture.release("1.1")));
    // The feed names an address that answers with a redirect to the real archive, still on https.
    feed.download->url = fixture.server.url("/latest.zip");
    fixture.server.serve("/latest.zip", {302, "moved", fixture.server.url("/update.zip").toLatin1()});
    fixture.publish(feed);
    EXPECT_EQ(checkAndDownload(), Updater::Phase::ready(feed));
    // The server saw the redirect and the follow-up in that order, and nothing else.
    EXPECT_EQ(fixture.server.requests(), (QStringList{"/feed.json", "/latest.zip", "/update.zip"}));
}

}  // namespace
}  // namespace pivora
