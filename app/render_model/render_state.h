#pragma once

#include <cerrno>
#include <filesystem>

#include <QString>

#include "core/common/error.h"

namespace lumivid {

// Where one render of the Render sheet stands: being set up, running, done with the file it
// wrote, or failed with what the user is told.
struct RenderState {
    enum class Kind { setup, running, done, failed };

    Kind kind = Kind::setup;
    std::filesystem::path file;  // done: the file written
    QString message;             // failed: the message shown
    QString note;                // done: what the user should know of the movie (a freeze, damage)
    // failed: the movie found no room (a full disk, a file larger than its file system takes),
    // so freeing space or asking for less is worth suggesting; any other cause says only itself.
    bool wantedRoom = false;

    static RenderState setup() { return {}; }
    static RenderState running() { return {Kind::running, {}, {}, {}, false}; }
    static RenderState done(std::filesystem::path file, QString note = {}) {
        return {Kind::done, std::move(file), {}, std::move(note), false};
    }
    static RenderState failed(QString message, bool wantedRoom = false) {
        return {Kind::failed, {}, std::move(message), {}, wantedRoom};
    }
    // The failure as the export explained it, with the system's code of a lack of room.
    static RenderState failedBy(const Error& error) {
        const bool room = error.domain == ErrorDomain::fileSystem &&
                          (error.code == ENOSPC || error.code == EDQUOT || error.code == EFBIG);
        return failed(QString::fromStdString(error.message), room);
    }

    bool operator==(const RenderState&) const = default;
};

}  // namespace lumivid
