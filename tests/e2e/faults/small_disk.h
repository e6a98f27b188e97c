#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <utility>

namespace lumivid::e2e {

// A small memory disk (tmpfs) mounted at a folder for the life of the object. Without root it
// lives in a mount namespace of its own (`unshare -rm`): only the programs started through
// command() see it, and the test reads it through the namespace's holder (seen()). As root,
// where no namespace can be made, it is mounted plainly and unmounted at the end.
class SmallDisk {
public:
    struct Options {
        QString size = QStringLiteral("16m");
        bool readOnly = false;
    };

    SmallDisk(std::filesystem::path mountPoint, Options options);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted, for the skip message.
    const QString& whyNot() const { return whyNot_; }

    // `program` with `arguments`, started where the disk is mounted.
    std::pair<QString, QStringList> command(const QString& program, const QStringList& arguments) const;
    // Where this process finds `path` (a path under the mount point) as those programs see it.
    std::filesystem::path seen(const std::filesystem::path& path) const;
    // Runs `script` with sh where the disk is mounted, `arguments` as $1…; true when it succeeded.
    bool shell(const QString& script, const QStringList& arguments) const;

private:
    std::filesystem::path mountPoint_;
    QProcess holder_;  // keeps the namespace while it runs
    bool plainMount_ = false;
    bool mounted_ = false;
    QString whyNot_;
};

}  // namespace lumivid::e2e
