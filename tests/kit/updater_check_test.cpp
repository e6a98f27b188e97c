/*
 * Tests the updater's checking logic against the fixture's local HTTPS server: which feed
 * addresses it accepts, how versions and system minimums decide the phase, and when a check opens
 * the update window. Automatic checks stay silent on failure and announce a version only once,
 * while a user's check always opens the window and reports errors. Each test publishes or serves a
 * feed, calls check or download, and waits with settle() for a resting phase. Further tests cover
 * the package-manager question running off the main thread, TLS refusal, redirects, serialised
 * checks, the start timers and the https-only download page.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include "pivora/updater.h"
#include "pivora/window_host.h"
#include "update_fixture.h"

namespace pivora {
namespace {

using Kind = Updater::Phase::Kind;
// The message every unreadable feed is expected to produce on a user's check.
const QString couldNotCheck = "Couldn’t check for updates. Check your internet connection and try again.";

class UpdaterCheckTest : public ::testing::Test {
protected:
    // Closing the shared "update" window both before and after each test keeps windowOpen() from
    // seeing one left over by another test.
    void SetUp() override { WindowHost::close("update"); }
    void TearDown() override { WindowHost::close("update"); }

    // A host window that exists but is hidden counts as closed.
    bool windowOpen() const {
        QWidget* window = WindowHost::window("update");
        return window != nullptr && window->isVisible();
    }
    // A newer version that can only be fetched by hand, so checks stop at "available".
    UpdateFeed byHand(const QString& version) {
        // Without an archive the feed can't be downloaded, so a newer version offered by hand
        // stops at "available".
        UpdateFeed feed;
        feed.version = version;
        feed.url = fixture.server.url("/download");
        return feed;
    }

    test::UpdateFixture fixture;
};

TEST_F(UpdaterCheckTest, ReadsItsSettingsFromAppInfo) {
    const auto updater = fixture.updater();
    EXPECT_EQ(updater->currentVersion(), "1.0");
    EXPECT_EQ(updater->appName(), "Lumivid");
    EXPECT_EQ(updater->feedURL(), fixture.server.url("/feed.json"));
    EXPECT_EQ(updater->publicKey(), fixture.key.publicBase64());
    EXPECT_TRUE(updater->automaticallyDownloads()) << "on when never set";
    EXPECT_EQ(updater->phase(), Updater::Phase::idle());
}

TEST_F(UpdaterCheckTest, WithoutAnHttpsFeedTheUpdaterNeverChecksAndTheUserIsToldWhy) {
    // An empty string, a plain http address and a string that is no address at all must each be
    // refused, leaving feedURL empty.
    for (const QString& feed : {QString(), QString("http://127.0.0.1/feed.json"), QString("not an address")}) {
        SCOPED_TRACE(feed.toStdString());
        auto setup = fixture.setup();
        setup.appInfo.updateFeed = feed;
        // With the name and version cleared, the test expects the fallbacks "App" and "1.0".
        setup.appInfo.name.clear();
        setup.appInfo.version.clear();
        Updater updater(setup);
        EXPECT_FALSE(updater.feedURL().has_value());
        EXPECT_EQ(updater.appName(), "App");
        EXPECT_EQ(updater.currentVersion(), "1.0");
        updater.start();
        // An automatic check without an address changes nothing and opens no window; the user's
        // check that follows fails with the reason.
        updater.check(false);
        EXPECT_EQ(updater.phase(), Updater::Phase::idle()) << "automatic checks stay quiet";
        EXPECT_FALSE(windowOpen());
        updater.check(true);
        EXPECT_EQ(
            updater.phase(),
            Updater::Phase::failed("This version of App has no secure update address, so it can’t check for updates."));
        EXPECT_TRUE(windowOpen());
        WindowHost::close("update");
    }
    // Across all three feeds not one request reached the server.
    EXPECT_TRUE(fixture.server.requests().isEmpty());
}

TEST_F(UpdaterCheckTest, TheSameVersionIsUpToDateAndSaysWhoAsked) {
    fixture.publish(byHand("1.0"));
    const auto updater = fixture.updater();
    updater->check(true);
    EXPECT_EQ(updater->phase().kind, Kind::checking);
    EXPECT_TRUE(windowOpen()) << "a user's check opens the window at once";
    ASSERT_TRUE(test::UpdateFixture::settle(*updater));
    EXPECT_EQ(updater->phase().kind, Kind::upToDate);
    EXPECT_TRUE(updater->lastChecked().has_value());
    // The request carries a User-Agent made of the app name and version joined by "/".
    EXPECT_EQ(fixture.server.userAgents(), QStringList{"Lumivid/1.0"});
}

TEST_F(UpdaterCheckTest, ANewerVersionForANewerSystemIsUpToDate) {
    auto feed = byHand("2.0");
    // A minimum system version of 999 can't be met, so 2.0 is treated as nothing new.
    feed.minimumSystemVersion = "999";
    fixture.publish(feed);
    const auto updater = fixture.updater();
    updater->check(false);
    ASSERT_TRUE(test::UpdateFixture::settle(*updater));
    EXPECT_EQ(updater->phase().kind, Kind::upToDate);
}

TEST_F(UpdaterCheckTest, AnAutomaticCheckAnnouncesAVersionOnce) {
    fixture.publish(byHand("2.0"));
    const auto updater = fixture.updater();
    updater->check(false);
    ASSERT_TRUE(test::UpdateFixture::settle(*updater));
    EXPECT_EQ(updater->phase(), Updater::Phase::available(byHand("2.0")));
    EXPECT_TRUE(windowOpen()) << "announced the first time";

    WindowHost::close("update");
    // A second Updater on the same fixture stands for a later run. It must find the announcement
    // of 2.0 already remembered and stay quiet.
    const auto later = fixture.updater();  // a later run: the announcement was remembered
    later->check(false);
    ASSERT_TRUE(test::UpdateFixture::settle(*later));
    EXPECT_EQ(later->phase().kind, Kind::available);
    EXPECT_FALSE(windowOpen()) << "not announced again";

    later->check(true);
    EXPECT_TRUE(windowOpen()) << "a user's check always opens it";
    ASSERT_TRUE(test::UpdateFixture::settle(*later));
}

TEST_F(UpdaterCheckTest, WithAutomaticDownloadsOffANewerVersionIsOnlyAvailable) {
    const QString release = fixture.release("1.1");
    fixture.publish(fixture.feedFor("1.1", fixture.archiveOf(release)));
    auto updater = fixture.updater();
    updater->setAutomaticallyDownloads(false);
    EXPECT_EQ(fixture.settings->value("PivoraAutoUpdate").toBool(), false) << "stored at once";
    updater->check(true);
    ASSERT_TRUE(test::UpdateFixture::settle(*updater));
    EXPECT_EQ(updater->phase().kind, Kind::available);
    // With automatic downloads off, the archive is never requested, even on a user's check.
    EXPECT_FALSE(fixture.server.requests().contains("/update.zip"));
    EXPECT_FALSE(fixture.updater()->automaticallyDownloads()) << "the next launch reads it back";
}

// Names a failure case for the trace and holds the response the server gives for the feed.
struct FailedCheck {
    const char* name;
    test::HttpsTestServer::Response feed;
};

// Asking the package manager whether it owns the program can take seconds: the main thread
// goes on serving events while it answers, and the check goes on with the answer.
TEST_F(UpdaterCheckTest, ThePackageManagerIsAskedOffTheMainThread) {
    struct Case {
        const char* what;
        bool owned;
        Kind outcome;
    };
    const Case cases[] = {
        {"a folder of the user's own downloads", false, Kind::downloading},
        {"a packaged program is only offered", true, Kind::available},
    };
    fixture.publish(fixture.feedFor("1.1", fixture.archiveOf(fixture.release("1.1"))));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::promise<void> answer;
        std::shared_future<void> answered = answer.get_future().share();
        std::atomic<int> asked{0};
        std::atomic<bool> onMainThread{false};
        auto setup = fixture.setup();
        // Records the thread it runs on and the number of calls, then blocks until the test sets
        // the promise, standing in for a slow package manager.
        setup.packageOwned = [&asked, &onMainThread, answered, owned = c.owned](const QString&) {
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            ++asked;
            // Bounded, so a question asked on the main thread fails the test instead of hanging it.
            answered.wait_for(std::chrono::seconds(20));
            return owned;
        };
        Updater updater(setup);
        updater.check(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 20000));
        bool served = false;
        // A zero-delay timer only fires if the main event loop keeps running while the package
        // question is still unanswered.
        QTimer::singleShot(0, [&served] { served = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return served; }, 5000)) << "the main thread was kept waiting";
        EXPECT_EQ(updater.phase().kind, Kind::checking) << "the check waits for the answer";
        // Releasing the answer lets the check go on: an unowned folder starts downloading, while
        // an owned program is only offered.
        answer.set_value();
        ASSERT_TRUE(QTest::qWaitFor([&] { return updater.phase().kind != Kind::checking; }, 20000));
        EXPECT_EQ(updater.phase().kind, c.outcome);
        EXPECT_FALSE(onMainThread);
        // In-place installation is allowed exactly when the package manager doesn't own the
        // program.
        EXPECT_EQ(updater.canInstallInPlace(), !c.owned);
        ASSERT_TRUE(test::UpdateFixture::settle(updater));
        WindowHost::close("update");
    }
}

TEST_F(UpdaterCheckTest, AFeedThatCannotBeReadFailsOnlyWhenTheUserAsked) {
    // The cases are a missing feed, HTML, JSON of the wrong shape, and a redirect from HTTPS down
    // to plain http. Each must fail like the others.
    const FailedCheck cases[] = {
        {"404", {404, "gone", {}}},
        {"not JSON", {200, "<html>a web page</html>", {}}},
        {"JSON but not a feed", {200, R"({"name":"Lumivid"})", {}}},
        {"a redirect to plain http", {302, {}, "http://127.0.0.1:9/feed.json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.server.serve("/feed.json", c.feed);
        const auto updater = fixture.updater();
        updater->check(true);
        ASSERT_TRUE(test::UpdateFixture::settle(*updater));
        EXPECT_EQ(updater->phase(), Updater::Phase::failed(couldNotCheck));
        // A failed check records no check time.
        EXPECT_FALSE(updater->lastChecked().has_value());

        updater->check(false);
        ASSERT_TRUE(test::UpdateFixture::settle(*updater));
        // The same failure on an automatic check leaves the phase idle instead of failed.
        EXPECT_EQ(updater->phase(), Updater::Phase::idle()) << "automatic checks fail silently";
    }
}

TEST_F(UpdaterCheckTest, AnUntrustedServerIsSaidToBeUntrusted) {
    const UpdateFeed feed = fixture.feedFor("1.1", fixture.archiveOf(fixture.release("1.1")));
    fixture.publish(feed);
    auto setup = fixture.setup();
    // Trusts no certificate at all, so the test server's is refused as a stranger's would be.
    setup.tls.setCaCertificates({});
    const struct {
        const char* name;
        std::function<void(Updater&)> act;
        QString message;
    } cases[] = {
        {"the check", [](Updater& u) { u.check(true); },
         "Couldn’t check for updates. The connection to the update server wasn’t trusted."},
        {"the download", [&feed](Updater& u) { u.download(feed); },
         "The update couldn’t be downloaded. The connection to the update server wasn’t trusted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Updater updater(setup);
        c.act(updater);
        ASSERT_TRUE(test::UpdateFixture::settle(updater));
        EXPECT_EQ(updater.phase(), Updater::Phase::failed(c.message));
        WindowHost::close("update");
    }
}

TEST_F(UpdaterCheckTest, AFailedCheckKeepsTheLastSuccessfulTime) {
    fixture.publish(byHand("1.0"));
    const auto updater = fixture.updater();
    updater->check(false);
    ASSERT_TRUE(test::UpdateFixture::settle(*updater));
    const auto checked = updater->lastChecked();
    ASSERT_TRUE(checked.has_value());
    fixture.server.serve("/feed.json", {404, {}, {}});
    updater->check(false);
    ASSERT_TRUE(test::UpdateFixture::settle(*updater));
    EXPECT_EQ(updater->phase(), Updater::Phase::idle());
    // The failed automatic check leaves the earlier successful check time unchanged.
    EXPECT_EQ(updater->lastChecked(), checked);
}

TEST_F(UpdaterCheckTest, AFeedRedirectThatStaysOnHttpsIsFollowed) {
    fixture.publish(byHand("1.0"));
    // A 302 that points to the real feed, still over https, so the redirect is followed and the
    // check succeeds.
    fixture.server.serve("/moved.json", {302, {}, fixture.server.url("/feed.json").toLatin1()});
    auto setup = fixture.setup();
    setup.appInfo.updateFeed = fixture.server.url("/moved.json");
    Updater updater(setup);
    updater.check(true);
    ASSERT_TRUE(test::UpdateFixture::settle(updater));
    EXPECT_EQ(updater.phase().kind, Kind::upToDate);
}

TEST_F(UpdaterCheckTest, ChecksAreSerialised) {
    fixture.publish(byHand("2.0"));
    const auto updater = fixture.updater();
    updater->check(false);
    // The second automatic check and the user's check arrive while the first is running. They are
    // refused, and the server sees a single feed request.
    updater->check(false);
    updater->check(true);
    ASSERT_TRUE(test::UpdateFixture::settle(*updater));
    EXPECT_EQ(fixture.server.requests().count("/feed.json"), 1) << "later checks were refused while one ran";
    EXPECT_TRUE(windowOpen()) << "the user's refused check still shows the running one";
}

TEST_F(UpdaterCheckTest, AUserJoiningAnAutomaticCheckSeesItsFailure) {
    fixture.server.serve("/feed.json", {404, {}, {}});
    const auto updater = fixture.updater();
    updater->check(false);
    // The user's check joins the running automatic one, so the failure is reported as failed, not
    // kept silent as it would be for an automatic check alone.
    updater->check(true);
    ASSERT_TRUE(test::UpdateFixture::settle(*updater));
    EXPECT_EQ(updater->phase(), Updater::Phase::failed(couldNotCheck));
    EXPECT_EQ(fixture.server.requests().count("/feed.json"), 1);
}

}  // namespace
}  // namespace pivora

namespace pivora {
namespace {

TEST_F(UpdaterCheckTest, StartSchedulesTheFirstCheckAndTheRepeatingOne) {
    fixture.publish(byHand("1.0"));
    auto setup = fixture.setup();
    // A 1 ms first delay and a 300 ms interval make the first check and one timer check both
    // happen well within the 20 s wait.
    setup.firstCheckDelay = std::chrono::milliseconds(1);
    setup.checkInterval = std::chrono::milliseconds(300);
    Updater updater(setup);
    QList<Kind> kinds;
    QObject::connect(&updater, &Updater::phaseChanged, [&] { kinds.append(updater.phase().kind); });
    updater.start();
    EXPECT_TRUE(fixture.server.requests().isEmpty()) << "start returns before any network";
    EXPECT_TRUE(QTest::qWaitFor([this] { return fixture.server.requests().count("/feed.json") >= 2; }, 20000))
        << "the first check, then the timer's";
    // Only the first three phases are compared, because later timer checks may already have added
    // more.
    EXPECT_EQ(kinds.mid(0, 3), (QList<Kind>{Kind::checking, Kind::upToDate, Kind::checking}));
    EXPECT_FALSE(windowOpen()) << "automatic checks open no window when nothing is new";
}

// The download page goes to the browser only over https.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Taking both schemes catches every attempt, so an http page that was wrongly opened would
    // show up in opened instead of reaching a browser.
    UrlCatcher() {
        QDesktopServices::setUrlHandler("https", this, "open");
        QDesktopServices::setUrlHandler("http", this, "open");
    }
    ~UrlCatcher() override {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST_F(UpdaterCheckTest, OpenDownloadPageOpensOnlyAnHttpsPage) {
    UrlCatcher catcher;
    // The first page is the test server's https page; the second is a plain http page that must
    // not be opened.
    for (const QString& page : {fixture.server.url("/download"), QString("http://example.org/download")}) {
        UpdateFeed feed = byHand("2.0");
        feed.url = page;
        fixture.publish(feed);
        const auto updater = fixture.updater();
        updater->check(true);
        ASSERT_TRUE(test::UpdateFixture::settle(*updater));
        QWidget* window = WindowHost::window("update");
        ASSERT_NE(window, nullptr);
        QPushButton* open = nullptr;
        for (auto* button : window->findChildren<QPushButton*>()) {
            if (button->text() == "Open Download Page" && button->isVisibleTo(window)) open = button;
        }
        ASSERT_NE(open, nullptr) << ::testing::PrintToString(updater->phase());
        open->click();
        // The window closes after the click whether or not the page was opened.
        EXPECT_FALSE(window->isVisible()) << "the window closes either way";
    }
    // Only the https page was ever handed over to be opened.
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(fixture.server.url("/download"))});
}

}  // namespace
}  // namespace pivora

#include "updater_check_test.moc"
