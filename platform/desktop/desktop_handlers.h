#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace lumivid {

// Whether the desktop has a program for a kind of file, told before the user tries: a button
// that can only fail is better not offered. xdg-open opens files with the program xdg-mime names
// for their type, else with a web browser it finds; folders are shown by a file manager on the
// session bus as well. Only a desktop where none of these is there counts as having nothing: an
// answer that cannot be had (xdg-mime missing or slow) counts as having one.
//
// Each answer asks xdg-mime and the session bus, which wait, so it is worked out off the main
// thread, once per kind for the life of the object; an open that fails because nothing opened
// the file tells it too (learnNone). Used from the main thread.
class DesktopHandlers : public QObject {
    Q_OBJECT

public:
    enum class Kind { folder, mp4, gif };
    static constexpr std::size_t kKinds = 3;

    // What the answer is made of, each looked up as asked; the desktop's own by default.
    struct Probe {
        // The full path of a program on PATH; empty where there is none.
        std::function<QString(const QString& program)> findProgram;
        // The desktop file xdg-mime names for `mimeType` ("" for none); nothing when it could not
        // be asked.
        std::function<std::optional<QString>(const QString& mimeType)> defaultFor;
        // A file manager answers (or can be started) on the session bus.
        std::function<bool()> fileManagerOnBus;
        // An environment variable's value.
        std::function<QString(const char* name)> variable;
    };
    static Probe desktopProbe();

    // The answer from a probe's findings, on the calling thread.
    static bool hasProgram(Kind kind, const Probe& probe);
    static QString mimeType(Kind kind);

    explicit DesktopHandlers(Probe probe = desktopProbe(), QObject* parent = nullptr);
    ~DesktopHandlers() override;

    // The answer once worked out or learnt; none before.
    std::optional<bool> known(Kind kind) const;
    // Works the answer out off the main thread (once per kind), then tells `reply` on the main
    // thread, unless `context` is gone by then; an answer known already is told at once. Every
    // later answer of the kind (a failure learnt) is told too, while `context` lives.
    void ask(Kind kind, QObject* context, std::function<void(bool)> reply);
    // An open of this kind failed because nothing on the desktop opened it.
    void learnNone(Kind kind);

signals:
    void learnt(lumivid::DesktopHandlers::Kind kind, bool hasProgram);

private:
    void answer(Kind kind, bool hasProgram);

    Probe probe_;
    mutable std::mutex mutex_;
    std::array<std::optional<bool>, kKinds> known_{};
    std::array<bool, kKinds> asking_{};
};

}  // namespace lumivid
