#pragma once

// What the recorder's tests share: fake panels and notices, the platform's fake sources, a
// manual clock that is also the host clock, and a library in a temporary folder.

#include <gtest/gtest.h>
#include <QDateTime>
#include <QSettings>
#include <QStandardPaths>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/polish/manual_clock.h"
#include "app/recorder_panels/library_for_recorder.h"
#include "app/recorder/recording_controller.h"
#include "app/settings/settings_store.h"
#include "library/library_fixtures.h"
#include "platform/devices/fake_camera_source.h"
#include "platform/devices/fake_microphone_source.h"
#include "platform/pointer/fake_pointer_source.h"
#include "platform/screen/fake_screen_source.h"
#include "platform/screen/fake_source_provider.h"

namespace lumivid::test {

class FakeBar final : public RecordingBarView {
public:
    void show() override {
        ++shows;
        visible = true;
    }
    void hide() override {
        ++hides;
        visible = false;
    }
    std::optional<QRect> place() const override { return where; }
    // The note shown is on the screen while the bar is, unless something hides the bar.
    bool showedNote(const QString& note) const override { return visible && !note.isEmpty() && noteOnScreen; }
    int shows = 0;
    int hides = 0;
    bool visible = false;
    std::optional<QRect> where;  // none: not placed yet
    bool noteOnScreen = true;    // false: the bar is out of sight while shown (beneath a window)
};

class FakeCountdown final : public CountdownView {
public:
    explicit FakeCountdown(const Clock& clock) : clock_(clock) {}
    void show(int digit, const std::optional<DisplayInfo>& display) override {
        shown.emplace_back(clock_.nowMs(), digit);
        lastDisplay = display;
        visible = true;
    }
    void hide() override { visible = false; }
    void waitUntilGone() override { ++waits; }

    std::vector<std::pair<std::int64_t, int>> shown;  // (time, digit)
    int waits = 0;
    std::optional<DisplayInfo> lastDisplay;
    bool visible = false;

private:
    const Clock& clock_;
};

class FakePicker final : public AreaPickerView {
public:
    void pick(const DisplayInfo& display, const std::optional<QRectF>& initial, Done done) override {
        ++picks;
        onDisplay = display.id;
        this->initial = initial;
        pending = std::move(done);
    }
    // The user draws `rect`, or cancels with none.
    void finish(std::optional<QRectF> rect) {
        auto done = std::move(pending);
        pending = nullptr;
        if (done) done(rect);
    }
    int picks = 0;
    std::uint32_t onDisplay = 0;
    std::optional<QRectF> initial;
    Done pending;
};

class FakeNotices final : public RecorderNotices {
public:
    void alert(const QString& title, const QString& text) override { alerts.emplace_back(title, text); }
    void toast(const QString& text) override { toasts.push_back(text); }
    void showMain() override {
        ++mainShown;
        mainOnScreen = true;
    }
    bool putMainAway() override {
        if (!mainOnScreen) return false;
        ++mainPutAway;
        mainOnScreen = false;
        return true;
    }
    void bringMainBack() override {
        ++mainBroughtBack;
        mainOnScreen = true;
    }
    bool hasTray() const override { return tray; }
    bool leaveFullScreen() override {
        if (!mainOnScreen || !mainFullScreen || !fullScreenHidesBar) return false;
        mainFullScreen = false;
        ++fullScreenLeft;
        return true;
    }
    void returnToFullScreen() override {
        mainFullScreen = true;
        ++fullScreenReturned;
    }

    std::vector<std::pair<QString, QString>> alerts;
    std::vector<QString> toasts;
    int mainShown = 0;
    int mainPutAway = 0;
    int mainBroughtBack = 0;
    bool mainOnScreen = true;
    bool tray = true;  // the desktop shows our tray icon
    bool mainFullScreen = false;
    bool fullScreenHidesBar = true;  // the desktop keeps other windows beneath a full-screen one
    int fullScreenLeft = 0;
    int fullScreenReturned = 0;
};

// Holds the fake screen's first start on the thread that starts it until open(), as a device
// that takes its time would. Opened at the latest when it goes, so a failed test does not
// leave the worker waiting.
class SlowScreenStart {
public:
    explicit SlowScreenStart(FakeScreenSource& screen) : state_(std::make_shared<State>()) {
        screen.whileStarting = [state = state_] {
            if (state->used.exchange(true)) return;
            state->starting.set_value(std::this_thread::get_id());
            state->open.wait();
        };
    }
    ~SlowScreenStart() { open(); }
    SlowScreenStart(const SlowScreenStart&) = delete;
    SlowScreenStart& operator=(const SlowScreenStart&) = delete;

    // Waits until the start is held; the thread holding it.
    std::thread::id waitUntilHeld() { return state_->held.get(); }
    void open() {
        if (!state_->opened.exchange(true)) state_->opening.set_value();
    }

private:
    struct State {
        std::atomic<bool> used{false};
        std::atomic<bool> opened{false};
        std::promise<std::thread::id> starting;
        std::future<std::thread::id> held = starting.get_future();
        std::promise<void> opening;
        std::shared_future<void> open = opening.get_future().share();
    };
    std::shared_ptr<State> state_;
};

// What the library's disk reports free, as a test sets it. The recorder asks on threads of its
// own, which may outlive the test that set it, so the number is shared with them and locked.
class FreeBytes {
public:
    FreeBytes& operator=(std::optional<std::uint64_t> bytes) {
        const std::lock_guard lock(state_->mutex);
        state_->bytes = bytes;
        return *this;
    }
    void reset() { *this = std::nullopt; }
    FreeSpaceProbe probe() const {
        return [state = state_](const fs::path&) {
            const std::lock_guard lock(state->mutex);
            return state->bytes;
        };
    }

private:
    struct State {
        std::mutex mutex;
        std::optional<std::uint64_t> bytes;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Displays and windows of the fake desktop.
inline DisplayInfo display(std::uint32_t id, QRect frame, std::string name = {}, double scale = 1.0) {
    DisplayInfo display;
    display.id = id;
    display.name = std::move(name);
    display.frame = frame;
    display.scale = scale;
    return display;
}
inline WindowInfo window(std::uint32_t id, QRect frame, std::string title = "Notes") {
    return WindowInfo{id, std::move(title), "Editor", 4242, frame};
}

class RecorderHarness {
public:
    static constexpr std::int64_t kStartMs = 1'000'000;

    RecorderHarness() {
        // Settings go to a test folder of their own, never the user's.
        QStandardPaths::setTestModeEnabled(true);
        libraryHarness.store().open()->clear();
        provider->shareable.displays = {display(7, {0, 0, 640, 360}, "Built-in")};
        screen->sourceSize = {640, 360};
        microphone->device.reset();  // no devices unless a test plugs one in
        camera->device.reset();
    }
    ~RecorderHarness() { libraryHarness.store().open()->clear(); }

    RecorderServices services() {
        RecorderServices s;
        s.sources = provider;
        s.screen = screen;
        s.pointer = pointer;
        s.microphone = microphone;
        s.camera = camera;
        s.bar = bar;
        s.countdown = countdown;
        s.picker = picker;
        s.notices = notices;
        s.clock = &clock;
        s.hostClock = [this] { return hostNow(); };
        s.library = std::make_shared<LibraryForRecorder>(libraryHarness.library());
        s.settings = &libraryHarness.store();
        s.freeSpace = freeSpace ? freeSpace : freeBytes.probe();
        s.makeFolder = makeFolder;
        s.chooseFolder = chooseFolder;
        return s;
    }

    RecordingController& controller() {
        if (!controller_) {
            controller_ = std::make_unique<RecordingController>(services());
            QObject::connect(controller_.get(), &RecordingController::reelRecorded,
                             [this](const Project& reel) { recorded.push_back(reel); });
        }
        return *controller_;
    }
    void resetController() { controller_.reset(); }

    double hostNow() const { return static_cast<double>(clock.nowMs()) / 1000.0; }

    // Opens the bar and starts without a countdown: the recording runs when this returns. The
    // devices open on a worker thread, and the recording begins when they are open.
    void record() {
        controller().setCountdownOn(false);
        controller().openBar();
        controller().start();
        ASSERT_TRUE(waitUntil([&] { return controller().phase() == RecordingPhase::recording(); }));
    }

    // Until the library's disk has answered Record, as the test's disk does at once: the start
    // goes on (its countdown showing, its devices opening) or is refused.
    void waitForTheDisk() {
        ASSERT_TRUE(waitUntil([&] { return !controller().isCheckingRoom(); }));
    }
    void pressRecord() {
        controller().start();
        waitForTheDisk();
    }

    // Until the worker has opened (or released) the devices of a start and told the controller.
    void settlePreparation() {
        ASSERT_TRUE(waitUntil([&] { return !controller().isPreparing(); }));
    }

    // Screen frames on a 30 frames/s grid for `seconds`, with the clock moving along.
    void frames(double seconds) {
        const int count = static_cast<int>(seconds * 30 + 0.5);
        for (int i = 0; i < count; ++i) {
            screen->deliver(hostNow(), 0xFF000000u | static_cast<std::uint32_t>(i * 2000));
            clock.advance(33);
        }
    }

    // Stops and waits until the library has the reel (or the hand-over gave up).
    std::optional<QString> stopAndHandOver() {
        std::optional<QString> handed;
        // Only for this stop: a test may record again.
        const QMetaObject::Connection told = QObject::connect(
            &controller(), &RecordingController::handedOver, &controller(),
            [&handed](const QString& folder) { handed = folder; });
        controller().stop();
        EXPECT_TRUE(waitUntil([&] { return handed.has_value(); }));
        QObject::disconnect(told);
        return handed;
    }

    std::vector<fs::path> reelFolders() const {
        std::vector<fs::path> found;
        if (!fs::exists(libraryHarness.root())) return found;
        for (const auto& day : fs::directory_iterator(libraryHarness.root())) {
            if (!day.is_directory()) continue;
            for (const auto& reel : fs::directory_iterator(day.path())) found.push_back(reel);
        }
        return found;
    }

    LibraryHarness libraryHarness;
    // What the library's disk reports free; unknown (space not watched) unless a test sets it.
    FreeBytes freeBytes;
    // How the disk is asked; none: it tells freeBytes at once.
    FreeSpaceProbe freeSpace;
    // How a new reel's folder is made and named; none: as the application does.
    ReelFolderMaker makeFolder;
    std::function<fs::path(const QDateTime&)> chooseFolder;
    // The reels the controller handed over to be opened.
    std::vector<Project> recorded;
    ManualClock clock{kStartMs};
    std::shared_ptr<FakeSourceProvider> provider = std::make_shared<FakeSourceProvider>();
    std::shared_ptr<FakeScreenSource> screen = std::make_shared<FakeScreenSource>();
    std::shared_ptr<FakePointerSource> pointer = std::make_shared<FakePointerSource>();
    std::shared_ptr<FakeMicrophoneSource> microphone = std::make_shared<FakeMicrophoneSource>();
    std::shared_ptr<FakeCameraSource> camera = std::make_shared<FakeCameraSource>();
    std::shared_ptr<FakeBar> bar = std::make_shared<FakeBar>();
    std::shared_ptr<FakeCountdown> countdown = std::make_shared<FakeCountdown>(clock);
    std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
    std::shared_ptr<FakeNotices> notices = std::make_shared<FakeNotices>();

private:
    std::unique_ptr<RecordingController> controller_;
};

}  // namespace lumivid::test
