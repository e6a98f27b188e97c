#include "app/render_model/export_folder_check.h"

#include <string>
#include <system_error>

#include <QDir>

#include "app/render_model/path_text.h"
#include "app/settings/path_display.h"
#include "core/export/write_failure.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& folder) { return "“" + ExportFolderCheck::shownFolder(folder).toStdString() + "”"; }

// The sheet names the folder alone: the file's name stands above it on the sheet.
WriteFailure::Wording sheetWording(const fs::path& folder) {
    return {"the export folder " + quoted(folder), "", "choose another folder with Change…"};
}

}  // namespace

QString ExportFolderCheck::shownFolder(const fs::path& folder) {
    return abbreviatedPath(pathText(folder), QDir::homePath());
}

std::optional<std::uintmax_t> ExportFolderCheck::diskFreeBytes(const fs::path& folder) {
    return WriteFailure::diskFreeBytes(folder);
}

Status ExportFolderCheck::check(const fs::path& folder, const FreeBytes& freeBytes) {
    // A folder named from the working folder (a settings file edited by hand) would put the
    // movie wherever Lumivid happened to start.
    if (folder.is_relative()) {
        return Error{ErrorDomain::fileSystem,
                     "The export folder “" + folder.string() +
                         "” in the settings is not a full path, so Lumivid can’t tell where it is. Choose a "
                         "folder with Change…",
                     "relative export folder " + folder.string()};
    }
    std::error_code made;
    fs::create_directories(folder, made);
    std::error_code looked;
    if (!fs::is_directory(folder, looked)) {
        const std::string cause = (made ? made : looked).message();
        if (fs::exists(folder, looked)) {
            return Error{ErrorDomain::fileSystem,
                         "The export folder " + quoted(folder) + " is not a folder. Choose another one with Change…",
                         folder.string()};
        }
        return Error{ErrorDomain::fileSystem,
                     "The export folder " + quoted(folder) +
                         " doesn’t exist and couldn’t be created. Choose another folder with Change…",
                     folder.string() + ": " + cause};
    }
    // A folder that is there: whether it takes a file, and has room for one, is the render's
    // own test of a folder after a failure.
    if (auto problem = WriteFailure::folderProblem(folder, freeBytes, sheetWording(folder), folder.string())) {
        return *problem;
    }
    return success();
}

Error ExportFolderCheck::explain(const Error& failure, const fs::path& folder, const FreeBytes& freeBytes) {
    return WriteFailure::explain(failure, folder, freeBytes, sheetWording(folder));
}

}  // namespace lumivid
