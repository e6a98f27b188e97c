#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QString>
#include <QStringList>

namespace lumivid {

// What the desktop's file chooser is asked for.
struct FileChooserRequest {
    enum class Kind { file, folder };

    Kind kind = Kind::file;
    QString title;
    // The accept button's words; the chooser's own when empty.
    QString acceptLabel;
    // Where the chooser opens; its own choice when empty.
    QString startFolder;
    // For files: "Movies (*.mov *.mp4)" and the like, the first one chosen.
    QStringList nameFilters;
    // The window the chooser belongs to, as the desktop names windows ("x11:3a00007"); the
    // chooser floats on its own when empty.
    QString parentWindow;

    bool operator==(const FileChooserRequest&) const = default;
};

// How a chooser ended.
struct FileChooserAnswer {
    enum class Outcome {
        chosen,
        cancelled,
        // This desktop has no chooser of its own to offer (or none that can do what was asked):
        // the caller shows one of its own instead.
        unavailable,
    };

    Outcome outcome = Outcome::cancelled;
    // The file or folder picked, with its bytes as they are on the disk.
    std::filesystem::path path;
    // Why there was no chooser, for the log.
    std::string cause;
};

// The desktop's own file chooser, shown by another process: the caller's event loop keeps
// running while it is up.
class FileChooser {
public:
    // One chooser on screen. Dropping it closes the chooser, and its answer is never heard.
    class Shown {
    public:
        Shown() = default;
        virtual ~Shown();
        Shown(const Shown&) = delete;
        Shown& operator=(const Shown&) = delete;
        Shown(Shown&&) = delete;
        Shown& operator=(Shown&&) = delete;
    };

    using Answered = std::function<void(const FileChooserAnswer&)>;

    FileChooser() = default;
    virtual ~FileChooser();
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;
    FileChooser(FileChooser&&) = delete;
    FileChooser& operator=(FileChooser&&) = delete;

    // Opens a chooser and returns at once. `answered` is called once, later, on the calling
    // thread's event loop, never before this returns; it may drop the Shown it answers for.
    virtual std::unique_ptr<Shown> open(const FileChooserRequest& request, Answered answered) = 0;
};

}  // namespace lumivid
