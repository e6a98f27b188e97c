#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/editor/editor_work.h"
#include "app/polish/clock.h"
#include "core/common/error.h"

namespace lumivid {

// Looks at an open reel's project file every so often for a change the editor did not make:
// another program (the headless render, a script, a synced copy from another computer) may
// write it while the reel is open, and the editor's next save would put its own back over it.
//
// The file is told apart by its content, not its time: the editor tells the watch each content
// it writes, and any other content the file shows is news, told once as it appears. A burst of
// writes is followed to its end: a content seen before is news again when it comes back after
// another, so the last one is always told. The file is read and hashed as the editor's
// background work (a network folder or a busy disk may keep a read waiting), one read at a
// time; only the result reaches the main thread. Each read also says where the reel's folder is
// now, for an editor that follows it. The clock is the one the editor waits with, so tests move
// it by hand.
class ProjectFileWatch {
public:
    // The file as one read found it: its bytes; or there but not readable (larger than a project
    // file may be, not a regular file, not ours to read), with why; or neither, when it is
    // missing (a file being replaced is, for a moment).
    struct FileRead {
        std::optional<std::string> bytes;
        std::optional<Error> problem;

        FileRead() = default;
        // The bytes read, or none for a missing file.
        FileRead(std::optional<std::string> read) : bytes(std::move(read)) {}  // NOLINT: a read is its bytes
        static FileRead unreadable(Error why) {
            FileRead read;
            read.problem = std::move(why);
            return read;
        }
    };
    // One look: where the reel's folder is (none: gone), and what the file held.
    struct Reading {
        std::optional<std::filesystem::path> folder;
        FileRead file;
    };
    // Runs off the main thread: it holds everything it reads.
    using Read = std::function<Reading()>;
    using Changed = std::function<void(const std::string& bytes)>;
    // The file is there but cannot be read (told once as it appears), or reads again (none).
    using Unreadable = std::function<void(const std::optional<Error>& problem)>;
    // Every look's folder, on the main thread, before any news of its bytes.
    using Placed = std::function<void(const std::optional<std::filesystem::path>& folder)>;

    ProjectFileWatch(Clock& clock, std::shared_ptr<EditorWork> work, std::int64_t intervalMs, Read read,
                     Changed changed, Placed placed = {}, Unreadable unreadable = {});
    // A read still under way tells nothing afterwards.
    ~ProjectFileWatch();
    ProjectFileWatch(const ProjectFileWatch&) = delete;
    ProjectFileWatch& operator=(const ProjectFileWatch&) = delete;

    // Content the editor is about to write (or read at the open): not news when the file shows it.
    void expect(const std::string& bytes);
    // The same by the content's hash (contentHash), from any thread: the saves tell the watch
    // on the writer thread, where the bytes are made, before they are written.
    using Expect = std::function<void(std::size_t hash)>;
    Expect expecter() const;
    // A string and a view of the same bytes hash alike, so a file read in place needs no copy.
    static std::size_t contentHash(std::string_view bytes);
    // Starts a look now (the clock's timer does it every interval), unless one is under way.
    void look();

    // The files this reads from disk: the bytes of `file`, none when it is missing, the problem
    // when it is there and cannot be read.
    static FileRead readFile(const std::string& file);

private:
    void schedule();
    // A look's read has come back, on the main thread.
    void arrived(Reading reading, std::size_t hash);

    Clock& clock_;
    std::shared_ptr<EditorWork> work_;
    std::int64_t intervalMs_;
    Read read_;
    Changed changed_;
    Placed placed_;
    Unreadable unreadable_;
    // The last look found the file there and unreadable.
    bool toldUnreadable_ = false;
    std::optional<Clock::TimerId> timer_;
    bool reading_ = false;
    // What a read's delivery finds; gone with the watch, so a late one changes nothing.
    std::shared_ptr<ProjectFileWatch*> self_;
    // Hashes of the contents the editor wrote lately; an older save may still land after a
    // newer one was handed over, so more than the last are kept. Shared with the writer thread.
    class OwnContents;
    std::shared_ptr<OwnContents> own_;
    // The content the last look found, whoever wrote it: told or not, it is no news again until
    // something else was seen in between.
    std::optional<std::size_t> lastSeen_;
};

}  // namespace lumivid
