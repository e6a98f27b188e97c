#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/editor/editor_work.h"
#include "app/polish/clock.h"

namespace lumivid {

// Looks at an open reel's project file every so often for a change the editor did not make:
// another program (the headless render, a script, a synced copy from another computer) may
// write it while the reel is open, and the editor's next save would put its own back over it.
//
// The file is told apart by its content, not its time: the editor tells the watch each content
// it writes (and the one it read), and only other contents are news. Each news is told once.
// The file is read and hashed as the editor's background work (a network folder or a busy disk
// may keep a read waiting), one read at a time; only the result reaches the main thread, which
// tells the news apart. The clock is the one the editor waits with, so tests move it by hand.
class ProjectFileWatch {
public:
    // The file's bytes now; none when it is missing or cannot be read (then nothing is told).
    // Runs off the main thread: it holds everything it reads.
    using Read = std::function<std::optional<std::string>()>;
    using Changed = std::function<void(const std::string& bytes)>;

    ProjectFileWatch(Clock& clock, std::shared_ptr<EditorWork> work, std::int64_t intervalMs, Read read,
                     Changed changed);
    // A read still under way tells nothing afterwards.
    ~ProjectFileWatch();
    ProjectFileWatch(const ProjectFileWatch&) = delete;
    ProjectFileWatch& operator=(const ProjectFileWatch&) = delete;

    // Content the editor read or is about to write: not news when the file shows it.
    void expect(const std::string& bytes);
    // Starts a look now (the clock's timer does it every interval), unless one is under way.
    void look();

    // The files this reads from disk: the bytes of `file`.
    static std::optional<std::string> readFile(const std::string& file);

private:
    void schedule();
    // A look's read has come back, on the main thread.
    void arrived(std::optional<std::string> bytes, std::size_t hash);
    // Adds a content's hash to those known; false when it was known already.
    bool remember(std::size_t hash);

    Clock& clock_;
    std::shared_ptr<EditorWork> work_;
    std::int64_t intervalMs_;
    Read read_;
    Changed changed_;
    std::optional<Clock::TimerId> timer_;
    bool reading_ = false;
    // What a read's delivery finds; gone with the watch, so a late one changes nothing.
    std::shared_ptr<ProjectFileWatch*> self_;
    // Hashes of the contents written and read lately; an older save may still land after a
    // newer one was handed over, so more than the last are kept.
    std::deque<std::size_t> known_;
};

}  // namespace lumivid
