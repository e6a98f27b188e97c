#pragma once

#include <filesystem>

#include <QString>

namespace lumivid {

// Where one render of the Render sheet stands: being set up, running, done with the file it
// wrote, or failed with what the user is told.
struct RenderState {
    enum class Kind { setup, running, done, failed };

    Kind kind = Kind::setup;
    std::filesystem::path file;  // done: the file written
    QString message;             // failed: the message shown
    QString note;                // done: what the user should know of the movie (a freeze, damage)

    static RenderState setup() { return {}; }
    static RenderState running() { return {Kind::running, {}, {}, {}}; }
    static RenderState done(std::filesystem::path file, QString note = {}) {
        return {Kind::done, std::move(file), {}, std::move(note)};
    }
    static RenderState failed(QString message) { return {Kind::failed, {}, std::move(message), {}}; }

    bool operator==(const RenderState&) const = default;
};

}  // namespace lumivid
