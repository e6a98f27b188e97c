#include "platform/desktop/desktop_opener.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QTimer>

#include "platform/common/platform_log.h"

namespace lumivid {

namespace {

// Enough of xdg-open's complaint for the log; a program it runs in its stead may go on writing.
constexpr qsizetype kKeptErrorBytes = 1024;

// One open under way: it answers once, whichever of its end or the patience comes first.
struct PendingOpen {
    DesktopOpener::Done done;
    QByteArray complaint;
    bool answered = false;

    void answer(Status status) {
        if (answered) return;
        answered = true;
        DesktopOpener::Done told = std::move(done);
        told(std::move(status));
    }
};

Error noProgram(const std::string& cause) {
    return Error::fromLibrary(ErrorDomain::platform, DesktopOpener::kNoProgram, "No program to open this is installed.",
                              cause);
}

}  // namespace

DesktopOpener::DesktopOpener(QString program, std::chrono::milliseconds patience)
    : program_(std::move(program)), patience_(patience), answers_(std::make_unique<QObject>()) {}

DesktopOpener::~DesktopOpener() = default;

void DesktopOpener::open(const QUrl& url, Done done) {
    auto pending = std::make_shared<PendingOpen>();
    pending->done = std::move(done);
    const QByteArray address = url.toEncoded();
    // A scheme first, so the one argument can never read as an option of xdg-open's.
    if (!url.isValid() || url.scheme().isEmpty()) {
        QMetaObject::invokeMethod(
            answers_.get(),
            [pending, address] {
                pending->answer(
                    Error{ErrorDomain::platform, "This can’t be opened.", "not an address: " + address.toStdString()});
            },
            Qt::QueuedConnection);
        return;
    }

    // Owned by the application rather than by this object: the program xdg-open starts must
    // not be cut short because whoever asked for it (a sheet, a window) has closed meanwhile.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program_);
    process->setArguments({QString::fromLatin1(address)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, pending] {
        const QByteArray more = process->readAllStandardError();
        if (pending->complaint.size() < kKeptErrorBytes) pending->complaint += more.left(kKeptErrorBytes);
    });
    // Queued: a program that is not there fails inside start(), before open() has returned.
    QObject::connect(
        process, &QProcess::errorOccurred, answers_.get(),
        [pending, program = program_](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            qCWarning(lcPlatform, "%s could not be started", qUtf8Printable(program));
            pending->answer(noProgram(program.toStdString() + " could not be started"));
        },
        Qt::QueuedConnection);
    QObject::connect(
        process, &QProcess::finished, answers_.get(),
        [pending, program = program_, address](int code, QProcess::ExitStatus status) {
            if (pending->answered) {
                qCInfo(lcPlatform, "%s for %s ended with %d", qUtf8Printable(program), address.constData(), code);
                return;
            }
            if (status == QProcess::NormalExit && code == 0) {
                pending->answer(success());
                return;
            }
            const std::string cause =
                program.toStdString() + " " + address.toStdString() +
                (status == QProcess::CrashExit ? " crashed" : " exited with " + std::to_string(code)) + ": " +
                pending->complaint.trimmed().toStdString();
            qCWarning(lcPlatform, "%s", cause.c_str());
            if (status == QProcess::NormalExit && code == kNoProgram) {
                pending->answer(noProgram(cause));
                return;
            }
            pending->answer(
                Error::fromLibrary(ErrorDomain::platform, code, "The program chosen to open this failed.", cause));
        });
    // Gone once over, whether or not anyone still waits for its answer.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) process->deleteLater();
    });
    QTimer::singleShot(patience_, answers_.get(), [pending] { pending->answer(success()); });
    process->start();
}

}  // namespace lumivid
