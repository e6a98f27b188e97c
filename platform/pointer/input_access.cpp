/*
 * Decides whether click logging can read mouse or touchpad input devices. check lists the event
 * nodes under folders.devices and keeps those whose sysfs key bitmap shows a left button or a
 * finger tool. It then opens each one to test reading. The result is allowed with the readable
 * nodes, or noPointerDevice or notAllowed with text for the user.
 */
#include "platform/pointer/input_access.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <linux/input.h>

#include "platform/common/unique_fd.h"

namespace lumivid {

namespace {

// Where long is 64 bits, this is 64.
constexpr std::size_t kBitsPerWord = sizeof(long) * 8;

// The kernel writes a device's key bitmap in sysfs as hexadecimal words of a `long` each,
// the most significant first: "1f0000 0 0 0 0" is a mouse's BTN_LEFT..BTN_TASK.
bool hasKey(const std::string& words, unsigned key) {
    // A word that is not hexadecimal, or an empty line, makes the answer false. Reversing puts the
    // least significant word at index 0. For example, BTN_LEFT (0x110, or 272) is word 272 / 64 =
    // 4, bit 16, and in "1f0000 0 0 0 0" that is the first word, 0x1f0000, which has bit 16 set.
    std::vector<unsigned long> parsed;
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        try {
            parsed.push_back(std::stoul(word, nullptr, 16));
        } catch (const std::exception&) {
            return false;
        }
    }
    std::reverse(parsed.begin(), parsed.end());
    const std::size_t index = key / kBitsPerWord;
    return index < parsed.size() && ((parsed[index] >> (key % kBitsPerWord)) & 1UL) != 0;
}

bool isPointer(const std::filesystem::path& sysfs, const std::string& node) {
    std::ifstream keys(sysfs / node / "device" / "capabilities" / "key");
    std::string words;
    if (!keys || !std::getline(keys, words)) return false;
    return hasKey(words, BTN_LEFT) || hasKey(words, BTN_TOOL_FINGER);
}

// Requires at least one digit after "event", so "event" alone and "eventX" are rejected.
bool isEventNode(const std::string& name) {
    return name.size() > 5 && name.starts_with("event") &&
           std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool canRead(const std::filesystem::path& node) {
    // Opened, not just access(2)-checked: the answer is then the one the reader will get.
    return static_cast<bool>(UniqueFd(::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)));
}

}  // namespace

InputAccess InputAccess::check(const Folders& folders) {
    InputAccess access;
    std::vector<std::filesystem::path> pointers;
    // A missing or unreadable devices folder sets the error and ends the loop, so no pointers are
    // found and the state is noPointerDevice.
    std::error_code error;
    for (std::filesystem::directory_iterator it(folders.devices, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (isEventNode(name) && isPointer(folders.sysfs, name)) pointers.push_back(it->path());
    }
    // Sorting by path gives a stable order; the comparison is by characters, so event10 sorts
    // before event2.
    std::sort(pointers.begin(), pointers.end());
    for (const std::filesystem::path& node : pointers) {
        if (canRead(node)) access.readable.push_back(node);
    }
    if (!access.readable.empty()) {
        access.state = State::allowed;
        return access;
    }
    // Pointers found but none readable means notAllowed; no pointers at all means noPointerDevice.
    access.state = pointers.empty() ? State::noPointerDevice : State::notAllowed;
    if (access.state == State::noPointerDevice) {
        access.reason = "Lumivid found no mouse or touchpad on this computer, so it can't log clicks "
                        "while recording. The recording itself works as usual.";
        access.whatToDo = "You can add zooms by hand in the editor.";
        return access;
    }
    access.reason = "Your desktop doesn't let other programs see the mouse and touchpad buttons, so "
                    "Lumivid can't log clicks while recording. The recording itself works as usual.";
    access.whatToDo =
        "To log clicks, add yourself to the input group with the command below in a terminal, "
        "then log out and log in again. Know what this means: every program you run can then read "
        "every key you type and every button you press, passwords included, on any window. If you "
        "would rather not, leave it as it is and add zooms by hand in the editor.";
    access.command = "sudo usermod -aG input $USER";
    return access;
}

}  // namespace lumivid
