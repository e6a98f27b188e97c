/*
 * Tests InputButtonReader: presses decoded from a stream of kernel input records and handed to a
 * handler on the reader's own thread, stopping in each state, restarting with a new handler, and
 * refusing to start without a readable device. Stream tests write records into a test::InputPipe
 * whose read end is given to startStream. PressLog gathers each press and the id of the thread it
 * arrived on under one mutex, and wakes waiters through a condition variable. The virtual-mouse
 * tests create a real device through uinput and libevdev, and skip when that is not possible.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#if defined(LUMIVID_TEST_HAVE_LIBEVDEV)
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#endif

#include "input_event_records.h"
#include "platform/common/host_clock.h"
#include "platform/pointer/input_button_reader.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

using namespace std::chrono_literals;
using test::inputEventBytes;
using test::kernelTime;
using test::key;
using test::report;

// The presses a reader hands over, and the thread they come on, for the test's thread to wait on.
class PressLog {
public:
    // The handler captures this, so the log must outlive the reader's use of it. Each test
    // declares its log before the reader, so the reader is destroyed first.
    InputButtonReader::PressHandler handler() {
        return [this](const ButtonPress& press) {
            const std::lock_guard lock(mutex_);
            presses_.push_back(press);
            threads_.push_back(std::this_thread::get_id());
            changed_.notify_all();
        };
    }
    // Waits until `count` presses came, or `longest` passed.
    std::vector<ButtonPress> waitFor(std::size_t count, std::chrono::milliseconds longest = 5s) {
        std::unique_lock lock(mutex_);
        // Returns once enough presses have arrived or the time has run out, and in both cases
        // returns a copy of every press so far, which may be fewer than asked for.
        changed_.wait_for(lock, longest, [&] { return presses_.size() >= count; });
        return presses_;
    }
    std::vector<std::thread::id> threads() {
        const std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ButtonPress> presses_;
    std::vector<std::thread::id> threads_;
};

using Pipe = test::InputPipe;

TEST(InputButtonReaderTest, PressesFromAStreamReachTheHandlerOnTheReadersThread) {
    Pipe pipe;
    PressLog log;
    InputButtonReader reader;
    // The reader takes ownership of the pipe's read end.
    ASSERT_TRUE(reader.startStream(std::move(pipe.read), log.handler()));
    // A record split across two writes, as a slow writer hands it over.
    const std::vector<std::byte> bytes = inputEventBytes(
        {key(BTN_LEFT, 1, 3, 0), report(3, 0), key(BTN_LEFT, 0, 3, 80'000), report(3, 80'000),
         key(BTN_RIGHT, 1, 4, 5), report(4, 5)});
    pipe.send({bytes.begin(), bytes.begin() + 30});
    pipe.send({bytes.begin() + 30, bytes.end()});
    EXPECT_EQ(log.waitFor(2), (std::vector<ButtonPress>{{kernelTime(3, 0), PointerButton::left},
                                                        {kernelTime(4, 5), PointerButton::right}}));
    reader.stop();
    // Every handler call ran on a thread other than the test's.
    for (const std::thread::id thread : log.threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(InputButtonReaderTest, StopsCleanlyWhateverItWasDoing) {
    struct Case {
        std::string name;
        bool start;
        bool endStream;  // the writer goes first: the reading ends by itself
    };
    for (const Case& c : std::vector<Case>{{"never started", false, false},
                                           {"waiting for records", true, false},
                                           {"past the stream's end", true, true}}) {
        SCOPED_TRACE(c.name);
        Pipe pipe;
        PressLog log;
        InputButtonReader reader;
        if (c.start) {
            ASSERT_TRUE(reader.startStream(std::move(pipe.read), log.handler()));
        }
        // running() is true as soon as startStream succeeds, before any record has been read.
        EXPECT_EQ(reader.running(), c.start);
        if (c.endStream) {
            pipe.send(inputEventBytes({key(BTN_LEFT, 1, 1, 0), report(1, 0)}));
            // Closing the write end ends the stream after the one press. Waiting for that press
            // makes sure the reader has read past it before stop() is called.
            pipe.write.reset();
            EXPECT_EQ(log.waitFor(1).size(), 1u);
        }
        reader.stop();
        EXPECT_FALSE(reader.running());
        // A second stop() on a stopped reader must return and leave it not running.
        reader.stop();
        EXPECT_FALSE(reader.running());
    }
}

TEST(InputButtonReaderTest, StopWaitsForTheHandlerItInterrupts) {
    Pipe pipe;
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    bool finished = false;
    InputButtonReader reader;
    // The handler signals that it has started, then blocks until the test releases it, so stop()
    // comes while a handler call is under way.
    ASSERT_TRUE(reader.startStream(std::move(pipe.read), [&](const ButtonPress&) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        finished = true;
    }));
    pipe.send(inputEventBytes({key(BTN_LEFT, 1, 1, 0), report(1, 0), key(BTN_LEFT, 1, 2, 0), report(2, 0)}));
    {
        std::unique_lock lock(mutex);
        // Waits up to 5 s for the handler to be entered before starting the stopper.
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return entered; }));
    }
    // stop() runs on another thread because it must wait for the blocked handler, which only the
    // test's thread can release.
    std::thread stopper([&] {
        reader.stop();
        // Whatever the handler was doing is over once stop() returns.
        const std::lock_guard lock(mutex);
        EXPECT_TRUE(finished);
    });
    {
        const std::lock_guard lock(mutex);
        // release is set under the same mutex the handler waits with, so its wakeup cannot be
        // lost.
        release = true;
    }
    changed.notify_all();
    stopper.join();
    EXPECT_FALSE(reader.running());
}

TEST(InputButtonReaderTest, RestartHandsPressesToTheNewHandler) {
    PressLog first;
    PressLog second;
    InputButtonReader reader;
    Pipe one;
    Pipe two;
    ASSERT_TRUE(reader.startStream(std::move(one.read), first.handler()));
    // Starting again while the first stream is still being read replaces both the stream and the
    // handler.
    ASSERT_TRUE(reader.startStream(std::move(two.read), second.handler()));
    // Only the second pipe gets a record, so any press must come from the new stream.
    two.send(inputEventBytes({key(BTN_RIGHT, 1, 6, 0), report(6, 0)}));
    EXPECT_EQ(second.waitFor(1), (std::vector<ButtonPress>{{kernelTime(6, 0), PointerButton::right}}));
    reader.stop();
    // The first reading was over (joined) before the second began.
    EXPECT_TRUE(first.threads().empty());
}

TEST(InputButtonReaderTest, StartWithoutReadableDevicesSaysWhy) {
    const test::TempDir root;
    std::filesystem::create_directories(root / "dev");
    const InputAccess::Folders folders{root / "dev", root / "sys"};
    // An empty device folder makes the check report no pointer device. Designated initialisers
    // must follow the order of the options' fields.
    InputButtonReader reader({.tapToClick = true, .folders = folders, .devices = {}});
    const Status started = reader.start([](const ButtonPress&) {});
    ASSERT_FALSE(started);
    // The failing Status carries exactly the reason InputAccess::check gives for the same folders.
    EXPECT_EQ(started.error().message, InputAccess::check(folders).reason);
    EXPECT_FALSE(reader.running());
}

// A virtual mouse made through /dev/uinput, read back through libinput: the whole device path.
class VirtualMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(LUMIVID_TEST_HAVE_LIBEVDEV)
        // Creating a uinput device needs write access to /dev/uinput.
        if (::access("/dev/uinput", W_OK) != 0)
            GTEST_SKIP() << "no writable /dev/uinput here: the recorded streams above stand in for a device";
        device_.reset(libevdev_new());
        libevdev_set_name(device_.get(), "Lumivid test mouse");
        // Relative X and Y motion plus left, right and middle buttons.
        libevdev_enable_event_type(device_.get(), EV_REL);
        libevdev_enable_event_code(device_.get(), EV_REL, REL_X, nullptr);
        libevdev_enable_event_code(device_.get(), EV_REL, REL_Y, nullptr);
        libevdev_enable_event_type(device_.get(), EV_KEY);
        for (const unsigned button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE})
            libevdev_enable_event_code(device_.get(), EV_KEY, button, nullptr);
        libevdev_uinput* made = nullptr;
        // In managed mode libevdev opens /dev/uinput itself and closes it when the device is
        // destroyed. A failure comes back as a negative errno, hence strerror(-error).
        const int error = libevdev_uinput_create_from_device(device_.get(), LIBEVDEV_UINPUT_OPEN_MANAGED, &made);
        if (error != 0) GTEST_SKIP() << "uinput refused a virtual mouse: " << std::strerror(-error);
        mouse_.reset(made);
#else
        GTEST_SKIP() << "built without libevdev: the recorded streams above stand in for a device";
#endif
    }

    void click(unsigned button) {
#if defined(LUMIVID_TEST_HAVE_LIBEVDEV)
        // A press and then a release, each followed by SYN_REPORT so the kernel sends it on as a
        // complete report.
        for (const int value : {1, 0}) {
            libevdev_uinput_write_event(mouse_.get(), EV_KEY, button, value);
            libevdev_uinput_write_event(mouse_.get(), EV_SYN, SYN_REPORT, 0);
        }
#else
        (void)button;
#endif
    }

    std::filesystem::path node() const {
#if defined(LUMIVID_TEST_HAVE_LIBEVDEV)
        // The /dev/input node the kernel made for the virtual mouse.
        return libevdev_uinput_get_devnode(mouse_.get());
#else
        return {};
#endif
    }

#if defined(LUMIVID_TEST_HAVE_LIBEVDEV)
    struct DeviceFree {
        void operator()(libevdev* device) const { libevdev_free(device); }
    };
    struct UinputDestroy {
        void operator()(libevdev_uinput* mouse) const { libevdev_uinput_destroy(mouse); }
    };
    // mouse_ is declared after device_, so the uinput device is destroyed before the libevdev
    // description it was made from.
    std::unique_ptr<libevdev, DeviceFree> device_;
    std::unique_ptr<libevdev_uinput, UinputDestroy> mouse_;
#endif
};

TEST_F(VirtualMouseTest, ClicksArePressesAtTheirKernelTime) {
    PressLog log;
    // Reads only the virtual mouse's node; no folders are searched.
    InputButtonReader reader({.tapToClick = true, .folders = {}, .devices = {node()}});
    ASSERT_TRUE(reader.start(log.handler()));
    // Clock readings taken before the first click and after the last one bound the press times the
    // reader gives.
    const double before = hostTimeNow();
    click(BTN_LEFT);
    click(BTN_MIDDLE);
    click(BTN_RIGHT);
    const double after = hostTimeNow();
    // Three buttons are clicked, but only a left and a right press are expected; the middle click
    // must not produce a press.
    const std::vector<ButtonPress> presses = log.waitFor(2);
    reader.stop();
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].button, PointerButton::left);
    EXPECT_EQ(presses[1].button, PointerButton::right);
    for (const ButtonPress& press : presses) {
        EXPECT_GE(press.hostTime, before);
        EXPECT_LE(press.hostTime, after);
    }
}

TEST_F(VirtualMouseTest, AMousePluggedInLaterIsRead) {
    // Reading a device that appears after start needs udev, which /run/udev/control shows is
    // running.
    if (::access("/run/udev/control", F_OK) != 0) GTEST_SKIP() << "no udev here: devices are read as found at start";
    PressLog log;
    InputButtonReader reader;  // the seat: this mouse, and any real one
    ASSERT_TRUE(reader.start(log.handler()));
    // Destroying the uinput device unplugs it; SetUp then makes a new virtual mouse with a new
    // node.
    mouse_.reset();  // unplugged,
    SetUp();         // and plugged in again
    // A click on a device libinput has not yet been told of is lost, so the mouse clicks until
    // one comes through.
    for (int i = 0; i < 50 && log.waitFor(1, 100ms).empty(); ++i) click(BTN_RIGHT);
    reader.stop();
    // Waits up to a further 5 s for a press that may still be on its way.
    EXPECT_FALSE(log.waitFor(1).empty());
}

}  // namespace
}  // namespace lumivid
