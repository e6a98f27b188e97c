/*
 * Mounts a small tmpfs at a folder for the object's life. It first tries a private user and mount
 * namespace made by `unshare -rm`, kept alive by a shell that prints "mounted" and then sleeps. If
 * that fails and the process runs as root, it falls back to a plain `mount`. command(), seen() and
 * shell() route programs and paths into the namespace through the holder's pid, and pass them
 * through unchanged for a plain mount. The destructor unmounts a plain mount and kills the holder,
 * which ends the namespace's mount.
 */
#include "small_disk.h"

#include <unistd.h>

namespace lumivid::e2e {

namespace fs = std::filesystem;

namespace {

// For example, size "16m" with readOnly gives "size=16m,ro".
QString mountOptions(const SmallDisk::Options& options) {
    return QStringLiteral("size=") + options.size + (options.readOnly ? QStringLiteral(",ro") : QString());
}

// Output and errors are merged. The result is false on a 30 s timeout (the process is then
// killed), on a crash, or on a nonzero exit.
bool runs(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output) *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

SmallDisk::SmallDisk(fs::path mountPoint, Options options) : mountPoint_(std::move(mountPoint)) {
    std::error_code ignored;
    fs::create_directories(mountPoint_, ignored);
    const QString point = QString::fromStdString(mountPoint_.string());
    // The namespace lives as long as its holder sleeps; "mounted" says the disk is in place.
    holder_.setProgram(QStringLiteral("unshare"));
    // The options and the folder reach the script as $1 and $2, with the second "sh" as $0, so
    // they are never spliced into the script text.
    holder_.setArguments(
        {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("mount -t tmpfs -o \"$1\" lumivid-test \"$2\" && echo mounted && exec sleep 100000"),
         QStringLiteral("sh"), mountOptions(options), point});
    holder_.setProcessChannelMode(QProcess::MergedChannels);
    holder_.start();
    QByteArray said;
    // Reading stops once "mounted" appears, or after 20 s of silence, or when the holder exits.
    if (holder_.waitForStarted(10000)) {
        while (!said.contains("mounted") && holder_.waitForReadyRead(20000)) said += holder_.readAll();
    }
    if (said.contains("mounted")) {
        mounted_ = true;
        return;
    }
    // The namespace failed or never confirmed, so its output becomes the reason.
    holder_.kill();
    holder_.waitForFinished(5000);
    whyNot_ = QStringLiteral("unshare -rm: ") + QString::fromLocal8Bit(said).trimmed();
    // Without root no plain mount is tried, and whyNot_ keeps only the unshare reason.
    if (::geteuid() != 0) return;
    QString output;
    if (runs(QStringLiteral("mount"),
             {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), mountOptions(options),
              QStringLiteral("lumivid-test"), point},
             &output)) {
        plainMount_ = true;
        mounted_ = true;
        return;
    }
    whyNot_ += QStringLiteral("; mount: ") + output;
}

SmallDisk::~SmallDisk() {
    if (plainMount_) {
        // Lazily: a program of the test may still hold a file open on it.
        runs(QStringLiteral("umount"), {QStringLiteral("-l"), QString::fromStdString(mountPoint_.string())});
    }
    // Killing the holder ends its namespace and the mount with it.
    if (holder_.state() != QProcess::NotRunning) {
        holder_.kill();
        holder_.waitForFinished(5000);
    }
}

std::pair<QString, QStringList> SmallDisk::command(const QString& program, const QStringList& arguments) const {
    // A plain mount is seen by every process, so nothing changes.
    if (!mounted_ || plainMount_) return {program, arguments};
    // Joins the holder's user and mount namespaces by its pid, e.g. "nsenter -t 1234 -U -m -- sh
    // …".
    QStringList entered{QStringLiteral("-t"), QString::number(holder_.processId()),
                        QStringLiteral("-U"), QStringLiteral("-m"),
                        QStringLiteral("--"), program};
    return {QStringLiteral("nsenter"), entered + arguments};
}

fs::path SmallDisk::seen(const fs::path& path) const {
    if (!mounted_ || plainMount_) return path;
    // For example, /tmp/d/f becomes /proc/1234/root/tmp/d/f.
    return fs::path("/proc") / std::to_string(holder_.processId()) / "root" / path.relative_path();
}

bool SmallDisk::shell(const QString& script, const QStringList& arguments) const {
    // The "sh" after the script fills $0, so `arguments` start at $1.
    const auto [program, all] =
        command(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + arguments);
    return runs(program, all);
}

}  // namespace lumivid::e2e
