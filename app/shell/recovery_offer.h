#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/common/error.h"
#include "core/model/project.h"
#include "core/model/recovery_copies.h"

class QWidget;

namespace lumivid {

class AlertView;
class Library;

// What a reel whose last edits could not be saved asks as it opens, before its editor is made:
// "Recover unsaved edits?", with why they were not saved (a failed save, or another program's
// change of the reel's file that the user had not yet chosen about as the reel closed). Recover puts the copy's settings into the reel, which opens with
// them and is saved with them at once (the copy goes once that save worked); Discard drops the
// copy and the reel opens as it was saved.
//
// The main thread touches no file while a reel opens: which reels have one is known in memory
// once the copies' folders were listed (started as this object is made), a copy's content is read
// on a worker thread before the question is asked, and the answer's saving or dropping is done
// there too before the reel opens.
class RecoveryOffer {
public:
    using Open = std::function<void(const Project&)>;
    // Writes a reel's project file, off the main thread: it touches nothing the main thread owns.
    using Write = std::function<Status(const Project&)>;
    // On the main thread, after a write that worked: whoever lists reels takes the saved one.
    using Saved = std::function<void(const Project&)>;
    // What a job run off the main thread hands back to it.
    using Delivery = std::function<void()>;
    using Job = std::function<Delivery()>;
    // Runs `job` off the main thread, then what it returns (unless empty) on the main thread.
    // Tests run them at once, or hold them and release them in any order.
    using Work = std::function<void(Job job)>;

    // `write` saves a reel as the editor's saves do, `saved` tells of it; `work` runs the reading,
    // writing and dropping of the copies and the writing of the recovered reels.
    RecoveryOffer(RecoveryCopies copies, Write write, Saved saved, Work work = pool());
    ~RecoveryOffer();
    RecoveryOffer(const RecoveryOffer&) = delete;
    RecoveryOffer& operator=(const RecoveryOffer&) = delete;

    // The question's words for a copy of the reel named `reel`, kept for `cause`: a save that
    // failed, or another program's change of the file left unanswered as the reel closed.
    static QString question(RecoveryCopies::Cause cause, const QString& reel);

    // Whether `project` may have a copy to offer: false only when the copies' folders were listed
    // and the reel has none. Reads no file.
    bool mayHaveCopy(const Project& project) const;
    // Unless the reel surely has no copy (then it returns false and calls nothing), reads the
    // reel's copy off the main thread and returns true; once it is read, asks over `window`, and
    // the answer calls `open` with the reel as it is to open. A copy that turns out to be gone or
    // not to read (dropped, with a line in the log) asks nothing: `open` gets the reel as it is.
    bool ask(const Project& project, QWidget* window, Open open);
    // The question asked now, or about to be asked, goes unanswered: its alert goes, `open` is
    // not called, and the copy stays for the next open. An answer already given is kept, and its
    // reel is not opened.
    void withdraw();

    // The reel asked about now, or whose copy is being read for the question, or whose answer is
    // being carried out, if any.
    std::optional<std::filesystem::path> askingAbout() const;
    AlertView* alert() const;

    // Qt's shared thread pool; the answers travel through the main thread's event queue.
    static Work pool();

    // The copies the application keeps: the library's, whose scans tell them which reels hold a
    // copy beside them; the user's places (the cache folder, the runtime folder, beside the reel)
    // for a library that keeps none.
    static RecoveryCopies applicationCopies(const Library& library);

private:
    // What the deliveries may find: gone with this object, so a late one changes nothing.
    struct Asking {
        // Counts the questions begun and withdrawn; a delivery for an older one is dropped.
        std::uint64_t generation = 0;
    };

    // The copy of the reel asked about has been read: ask, or open it as it is.
    void copyRead(std::optional<RecoveryCopies::Edits> edits);
    void answer(bool recover);
    // The answer's files are written: the reel opens as it is to open.
    void answerDone(const Project& project, bool recover, const Status& saved);
    // Lets go of the alert: it no longer reaches this object, which may go first.
    AlertView* releaseAlert();

    RecoveryCopies copies_;
    Write write_;
    Saved saved_;
    Work work_;
    std::shared_ptr<Asking> asking_ = std::make_shared<Asking>();
    std::optional<Project> asked_;
    QPointer<QWidget> window_;
    std::optional<RecoveryCopies::Edits> edits_;
    Open open_;
    QPointer<AlertView> alert_;
    QMetaObject::Connection answered_;
    QMetaObject::Connection gone_;
};

}  // namespace lumivid
