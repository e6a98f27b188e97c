/*
 * Tests InputAccess::check against fake device and sysfs trees built in a temporary directory.
 * Each case makes empty device nodes, readable by everyone or by no one, and may give a node a
 * sysfs key-capability bitmap copied from real hardware. The expected state, the names of the
 * readable pointer nodes, and whether a reason and a command are given are then checked. Root can
 * read any file, so checkAsAUser runs the check in a forked child that has dropped to an
 * unprivileged user. The child sends the result back over a pipe in the text format that serialise
 * writes and parse reads.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/pointer/input_access.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

// Key bitmaps as the kernel describes real devices in sysfs.
constexpr const char* kMouseKeys = "1f0000 0 0 0 0";
constexpr const char* kTouchpadKeys = "6420 10000 0 0 0 0";  // finger tools and a click button
// Same as kTouchpadKeys except for a zero second word; the test still expects such a touchpad to
// be allowed.
constexpr const char* kTapOnlyTouchpadKeys = "6420 0 0 0 0 0";
constexpr const char* kKeyboardKeys = "1000000000007 ff9f207ac14057ff febeffdfffefffff fffffffffffffffe";

struct FakeNode {
    std::string name;
    // An empty string means no sysfs capabilities file is written for the node.
    std::string keys;  // empty: the kernel does not describe it
    // False gives the node no permission bits at all.
    bool readable = true;
};

// What the check said, carried across from the child that makes it as another user.
struct Seen {
    InputAccess::State state = InputAccess::State::noPointerDevice;
    std::vector<std::string> readable;
    bool hasReason = false;
    bool hasCommand = false;
};

// Writes one field per line: the state as an integer, "reason" or "-", "command" or "-", then each
// readable node's file name. Only whether reason and command are non-empty crosses the pipe, not
// their text.
std::string serialise(const InputAccess& access) {
    std::string out = std::to_string(static_cast<int>(access.state));
    out += '\n';
    out += access.reason.empty() ? "-" : "reason";
    out += '\n';
    out += access.command.empty() ? "-" : "command";
    for (const fs::path& node : access.readable) out += "\n" + node.filename().string();
    return out;
}

// Splits on '\n' and also keeps the piece after the last newline, so "3\n-\n-" gives three lines
// and no readable nodes. Every line from the fourth on is a readable node name.
Seen parse(const std::string& text) {
    Seen seen;
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    seen.state = static_cast<InputAccess::State>(std::stoi(lines.at(0)));
    seen.hasReason = lines.at(1) != "-";
    seen.hasCommand = lines.at(2) != "-";
    seen.readable.assign(lines.begin() + 3, lines.end());
    return seen;
}

// The check as an ordinary user makes it. Root may read any file whatever its mode, so as root
// the check runs in a child that has become nobody.
Seen checkAsAUser(const InputAccess::Folders& folders) {
    // Even without forking, the result goes through serialise and parse, so both paths produce the
    // same Seen.
    if (::geteuid() != 0) return parse(serialise(InputAccess::check(folders)));
    std::array<int, 2> pipe{};
    if (::pipe(pipe.data()) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        // Supplementary groups and the group id are dropped before the user id, because once the
        // process is no longer root it can no longer change them. Exit code 2 marks a failed drop;
        // 3 marks a short write.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const std::string out = serialise(InputAccess::check(folders));
        const bool whole = ::write(pipe[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(whole ? 0 : 3);
    }
    ::close(pipe[1]);
    std::string text;
    std::array<char, 256> buffer{};
    // Reads until end of file or an error, appending each chunk as it arrives.
    for (ssize_t got; (got = ::read(pipe[0], buffer.data(), buffer.size())) > 0;)
        text.append(buffer.data(), static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A signal, or any non-zero exit, throws with the raw wait status instead of parsing text that
    // may be incomplete.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the check as nobody failed: " + std::to_string(status));
    return parse(text);
}

struct AccessCase {
    std::string name;
    std::vector<FakeNode> nodes;
    InputAccess::State state;
    std::vector<std::string> readable;
};

TEST(InputAccessTest, ReadablePointerDevicesAllowClicks) {
    using enum InputAccess::State;
    const std::vector<AccessCase> cases{
        {"no devices", {}, noPointerDevice, {}},
        {"a keyboard only", {{"event0", kKeyboardKeys, true}}, noPointerDevice, {}},
        {"nodes the kernel does not describe, and the old mouse nodes",
         {{"event1", "", true}, {"mouse0", kMouseKeys, true}, {"mice", kMouseKeys, true}},
         noPointerDevice,
         {}},
        {"a mouse this user may not read", {{"event0", kKeyboardKeys, true}, {"event2", kMouseKeys, false}},
         notAllowed,
         {}},
        {"a readable mouse", {{"event0", kKeyboardKeys, true}, {"event2", kMouseKeys, true}}, allowed, {"event2"}},
        {"a readable touchpad beside an unreadable mouse",
         {{"event3", kMouseKeys, false}, {"event4", kTouchpadKeys, true}},
         allowed,
         {"event4"}},
        {"a touchpad that only taps", {{"event5", kTapOnlyTouchpadKeys, true}}, allowed, {"event5"}},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own root, so nodes from one case never show up in another.
        const test::TempDir root;
        // Others may look in, so the check made as nobody sees the nodes' own modes.
        fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                         fs::perms::group_read | fs::perms::others_read);
        const InputAccess::Folders folders{root / "dev", root / "sys"};
        fs::create_directories(folders.devices);
        for (const FakeNode& node : c.nodes) {
            test::writeFile(folders.devices / node.name, "");
            fs::permissions(folders.devices / node.name,
                            node.readable ? fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read
                                          : fs::perms::none);
            if (node.keys.empty()) continue;
            // The check looks for <sysfs>/<node name>/device/capabilities/key; the trailing
            // newline matches what the kernel writes.
            const fs::path capabilities = folders.sysfs / node.name / "device" / "capabilities";
            fs::create_directories(capabilities);
            test::writeFile(capabilities / "key", node.keys + "\n");
        }
        const Seen seen = checkAsAUser(folders);
        EXPECT_EQ(seen.state, c.state);
        EXPECT_EQ(seen.readable, c.readable);
        // The sheet explains every refusal; only one the user can change has a command to type.
        EXPECT_EQ(seen.hasReason, c.state != allowed);
        EXPECT_EQ(seen.hasCommand, c.state == notAllowed);
    }
}

TEST(InputAccessTest, MissingFoldersMeanNoPointerDevice) {
    const test::TempDir root;
    // Neither folder exists; the check must still answer, with a reason, rather than fail.
    const InputAccess access = InputAccess::check({root / "no-dev", root / "no-sys"});
    EXPECT_EQ(access.state, InputAccess::State::noPointerDevice);
    EXPECT_FALSE(access.reason.empty());
}

}  // namespace
}  // namespace lumivid
