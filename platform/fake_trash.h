#pragma once

#include <optional>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "platform/trash.h"

namespace lumivid {

// A trash in a folder the test chooses: items are really moved there (with a number when the
// name is taken) and back, so the library's tests see the folder leave and return.
// `failure` makes the next moves fail without touching anything.
class FakeTrash final : public Trash {
public:
    explicit FakeTrash(QString trashFolder) : folder_(std::move(trashFolder)) {}

    Result<QString> moveToTrash(const QString& path) override {
        if (failure) return *failure;
        const QFileInfo item(path);
        if (!item.exists()) return Error{ErrorDomain::platform, "The item no longer exists.", path.toStdString()};
        QDir().mkpath(folder_);
        QString target = QDir(folder_).filePath(item.fileName());
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = QDir(folder_).filePath(item.fileName() + "." + QString::number(n));
        if (!QDir().rename(path, target))
            return Error{ErrorDomain::platform, "The item couldn’t be moved to the Trash.", path.toStdString()};
        trashed.push_back(target);
        return target;
    }
    Status restore(const QString& trashedPath, const QString& originalPath) override {
        ++restores;
        if (QFileInfo::exists(originalPath))
            return Error{ErrorDomain::platform, "An item with that name already exists.", originalPath.toStdString()};
        QDir().mkpath(QFileInfo(originalPath).absolutePath());
        if (!QDir().rename(trashedPath, originalPath))
            return Error{ErrorDomain::platform, "The item couldn’t be put back.", trashedPath.toStdString()};
        return success();
    }

    std::optional<Error> failure;
    std::vector<QString> trashed;
    int restores = 0;

private:
    QString folder_;
};

}  // namespace lumivid
