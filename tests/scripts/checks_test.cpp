// The tree's own checks (the layers' includes, the file-local names of a unity build, the names
// each file includes the declaration of, the shared objects handed down from the start-up) pass on the tree as it is and fail on a fault planted in
// a copy of it, naming the files at fault.

#include <gtest/gtest.h>
#include <QProcess>
#include <QString>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace lumivid::test {
namespace {

namespace fs = std::filesystem;

// Text added at the end of one file of the copy, or a new file of the copy holding it.
struct Plant {
    // Path below the top of the copied tree.
    std::string file;
    // For an existing file, the text is appended after the file's own text on a new line. For a
    // made file, it is the whole content, followed by a newline.
    std::string text;
    // A made file must not exist yet. Any folders missing above it are made with it and removed
    // after the run.
    bool made = false;  // the file is new: the case makes it, and takes it out again
};

// All plants of a case go in before one run of the check, so a case with several plants tests how
// one report names several files.
struct PlantCase {
    std::string name;
    std::vector<Plant> plants;
    // true expects exit code 1, false expects exit code 0.
    bool fails = false;
    // Each entry only has to occur somewhere in the report. With an empty list, only the exit code
    // is checked.
    std::vector<std::string> named;  // files the report names
};

struct CheckRun {
    // Stays -1 when the script did not finish normally in time. That value never equals the 0 or 1
    // expectCheck compares with, so such a run fails its case.
    int exitCode = -1;
    // Standard output and standard error together, since the process merges them.
    std::string output;
};

// Copies the tree's sources and build files (not its build folders) into `tree`.
void copyTree(const fs::path& tree) {
    // LUMIVID_SOURCE_DIR is the tree's top folder. Only its direct entries are filtered;
    // everything below a kept entry is copied whole.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(LUMIVID_SOURCE_DIR))) {
        const std::string name = entry.path().filename().string();
        // Skips "build" and every hidden entry at the top, such as .git.
        if (name == "build" || name.starts_with(".")) continue;
        fs::copy(entry.path(), tree / name, fs::copy_options::recursive);
    }
}

// The copy of the tree the cases plant their faults in: made once per program, since copying
// the tree costs more than a check. Each case leaves it as it found it.
const fs::path& plantedTree() {
    // A function-local static: the folder is made on the first call and lives until the program
    // ends.
    static const TempDir tree;
    // The comma expression runs copyTree once, while this static is initialised on the first call;
    // later calls skip it.
    static const bool copied = (copyTree(tree.path()), true);
    (void)copied;
    return tree.path();
}

// Runs `script` of scripts/ on the copy of the tree with the case's plants in it, then takes
// them out again.
CheckRun runOnPlantedCopy(const std::string& script, const PlantCase& c) {
    // Every case runs on this same copy, so each one must restore it before the next.
    const fs::path& tree = plantedTree();
    // Each pair is a planted file and its text just before that plant.
    std::vector<std::pair<fs::path, std::string>> originals;
    std::vector<fs::path> made;  // the new folders and files, in the order they were made
    for (const Plant& plant : c.plants) {
        const fs::path file = tree / plant.file;
        if (plant.made) {
            EXPECT_FALSE(fs::exists(file)) << plant.file;
            std::vector<fs::path> folders;  // outermost first
            // Walks up from the new file's folder until it reaches one that exists. Inserting at
            // the front puts the outermost missing folder first, so parents are created before
            // children.
            for (fs::path folder = file.parent_path(); !fs::exists(folder); folder = folder.parent_path())
                folders.insert(folders.begin(), folder);
            for (const fs::path& folder : folders) {
                fs::create_directory(folder);
                made.push_back(folder);
            }
            // The file is recorded after its folders. The reverse pass below then deletes it
            // before the folder holding it, and fs::remove deletes only empty folders. For the two
            // planted files under platform/planted, made is {platform/planted, planted_source.h,
            // planted_source.cpp}, and the folder goes last.
            made.push_back(file);
            writeFile(file, plant.text + "\n");
            continue;
        }
        EXPECT_TRUE(fs::exists(file)) << plant.file;
        // The original is read before anything is appended, so restoring it undoes exactly this
        // plant.
        originals.emplace_back(file, readFile(file));
        // The leading newline starts the planted text on its own line, even when the file lacks a
        // final newline.
        writeFile(file, originals.back().second + "\n" + plant.text + "\n");
    }
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // Runs the copy's own script with python3, passing the copy's top folder as its one argument.
    check.start(QStringLiteral("python3"), {QString::fromStdString((tree / "scripts" / script).string()),
                                            QString::fromStdString(tree.string())});
    // Waits up to 300,000 ms, five minutes. ended is false after a time-out or a crash.
    const bool ended = check.waitForFinished(300000) && check.exitStatus() == QProcess::NormalExit;
    // Put back in the opposite order, so a file planted twice ends as it began.
    for (auto it = originals.rbegin(); it != originals.rend(); ++it) writeFile(it->first, it->second);
    // Removes made files and folders in reverse order of creation.
    for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it);
    // The copy has already been restored by now, so a run that did not finish still leaves the
    // tree as it was. The empty result has exit code -1 and no output.
    if (!ended) return {};
    // Reads the merged output in one piece once the process has ended.
    return {check.exitCode(), check.readAll().toStdString()};
}

void expectCheck(const std::string& script, const PlantCase& c) {
    // Every failure below carries the case's name.
    SCOPED_TRACE(c.name);
    const CheckRun result = runOnPlantedCopy(script, c);
    // The report is printed when the exit code is wrong, so the reason can be seen.
    EXPECT_EQ(result.exitCode, c.fails ? 1 : 0) << result.output;
    // Each listed file must appear in the report. Files not listed may appear as well.
    for (const std::string& file : c.named) {
        EXPECT_NE(result.output.find(file), std::string::npos) << file << " not named in:\n" << result.output;
    }
}

// Each case appends an include to an existing source. The failing cases name the file that
// includes across a layer. The passing cases include something the target links, or a header only
// the platform's top folder may join. One case makes a new folder under platform/ that has no row
// in the checker's table.
TEST(IncludeCheck, FailsOnAnIncludeItsTargetDoesNotLink) {
    // The first case plants nothing, so the tree as it stands must pass.
    const PlantCase cases[] = {
        {"the tree as it is", {}, false, {}},
        {"the editor's model includes the shell",
         {{"app/editor/editor_model.cpp", "#include \"app/shell/app_icon.h\""}},
         true,
         {"app/editor/editor_model.cpp"}},
        {"the editor's model includes the shell's window in angle brackets",
         {{"app/editor/editor_model.cpp", "#include <app/shell/main_window.h>"}},
         true,
         {"app/editor/editor_model.cpp"}},
        {"the editor's model includes the editor window",
         {{"app/editor/editor_model.cpp", "#include \"app/editor_window/side_panel.h\""}},
         true,
         {"app/editor/editor_model.cpp"}},
        {"the editor's model includes a widget of the design system",
         {{"app/editor/editor_model.cpp", "#include \"app/theme/alert_view.h\""}},
         true,
         {"app/editor/editor_model.cpp"}},
        {"the editor's model includes Qt Widgets",
         {{"app/editor/editor_model.cpp", "#include <QWidget>"}},
         true,
         {"app/editor/editor_model.cpp"}},
        {"the editor's model includes the library",
         {{"app/editor/editor_model.cpp", "#include \"app/library_model/library.h\""}},
         true,
         {"app/editor/editor_model.cpp"}},
        {"the editor's model includes its presenter, which stands on it",
         {{"app/editor/editor_model.cpp", "#include \"app/editor/editor_presenter.h\""}},
         true,
         {"app/editor/editor_model.cpp"}},
        {"the editor's model includes the interface's clock, which it links",
         {{"app/editor/editor_model.cpp", "#include \"app/polish/clock.h\""}},
         false,
         {}},
        {"the editor's presenter includes the design system, which it links",
         {{"app/editor/editor_presenter.cpp", "#include \"app/theme/sheet.h\""}},
         false,
         {}},
        {"the recorder's model includes Qt Widgets",
         {{"app/recorder/recording_controller.cpp", "#include <QWidget>"}},
         true,
         {"app/recorder/recording_controller.cpp"}},
        {"the recorder's model includes its bar, a panel that stands on it",
         {{"app/recorder/recording_run.cpp", "#include \"app/recorder_panels/recording_bar.h\""}},
         true,
         {"app/recorder/recording_run.cpp"}},
        {"the library's model includes a widget of the library's views",
         {{"app/library_model/reel_pictures.cpp", "#include \"app/library/reel_card.h\""}},
         true,
         {"app/library_model/reel_pictures.cpp"}},
        {"the library's model includes Qt Widgets",
         {{"app/library_model/library.cpp", "#include <QWidget>"}},
         true,
         {"app/library_model/library.cpp"}},
        {"the storyboard includes the editor window, which stands on it",
         {{"app/storyboard/hatch.cpp", "#include \"app/editor_window/side_panel.h\""}},
         true,
         {"app/storyboard/hatch.cpp"}},
        {"the design system includes the library",
         {{"app/theme/ink.cpp", "#include \"app/library/curly_quoted.h\""}},
         true,
         {"app/theme/ink.cpp"}},
        {"a core module includes a module above it",
         {{"core/model/recording_events.cpp", "#include \"core/render/frame_renderer.h\""}},
         true,
         {"core/model/recording_events.cpp"}},
        {"the engine includes Qt Widgets",
         {{"core/model/recording_events.cpp", "#include <QWidget>"}},
         true,
         {"core/model/recording_events.cpp"}},
        {"a module below media includes FFmpeg",
         {{"core/common/uuid.cpp", "#include <libavcodec/avcodec.h>"}},
         true,
         {"core/common/uuid.cpp"}},
        {"the editor window includes the editor's model, which it links",
         {{"app/editor_window/side_panel.cpp", "#include \"app/editor/editor_model.h\""}},
         false,
         {}},
        {"the render's job includes the library's reel card",
         {{"app/render_model/render_job.cpp", "#include \"app/library/reel_card.h\""}},
         true,
         {"app/render_model/render_job.cpp"}},
        {"the render's runs include the sheet, which stands on them",
         {{"app/render_model/render_runs.cpp", "#include \"app/render_sheet/render_sheet.h\""}},
         true,
         {"app/render_model/render_runs.cpp"}},
        {"the render's model includes a widget of the design system",
         {{"app/render_model/render_job.cpp", "#include \"app/theme/dark_button.h\""}},
         true,
         {"app/render_model/render_job.cpp"}},
        {"the render's model includes Qt Widgets",
         {{"app/render_model/render_feed.cpp", "#include <QWidget>"}},
         true,
         {"app/render_model/render_feed.cpp"}},
        {"the Render sheet includes its model, which it links",
         {{"app/render_sheet/running_face.cpp", "#include \"app/render_model/render_runs.h\""}},
         false,
         {}},
        {"the recorder's panels, the editor's presenter, the Render sheet and the editor window include a "
         "library widget",
         {{"app/recorder_panels/recording_bar.cpp", "#include \"app/library/reel_card.h\""},
          {"app/editor/editor_presenter.cpp", "#include \"app/library/library_view.h\""},
          {"app/render_sheet/render_sheet.cpp", "#include \"app/library/reel_card.h\""},
          {"app/editor_window/editor_view.cpp", "#include \"app/library/reel_actions.h\""}},
         true,
         {"app/recorder_panels/recording_bar.cpp", "app/editor/editor_presenter.cpp",
          "app/render_sheet/render_sheet.cpp", "app/editor_window/editor_view.cpp"}},
        {"the recorder's panels and the Render sheet include the library's model, which they link",
         {{"app/recorder_panels/recording_bar.cpp", "#include \"app/library_model/library.h\""},
          {"app/render_sheet/setup_face.cpp", "#include \"app/library_model/library.h\""}},
         false,
         {}},
        {"the pointer's relay includes the screen-cast portal",
         {{"platform/pointer/stream_pointer_relay.cpp", "#include \"platform/screen_cast/screen_cast_portal.h\""}},
         true,
         {"platform/pointer/stream_pointer_relay.cpp"}},
        {"a platform folder includes one beside it, or the desktop put together at the top",
         {{"platform/hot_key/x11_global_hot_key.cpp", "#include \"platform/desktop/trash.h\""},
          {"platform/screen/picture_fit.cpp", "#include \"platform/linux_platform.h\""}},
         true,
         {"platform/hot_key/x11_global_hot_key.cpp", "platform/screen/picture_fit.cpp"}},
        {"a platform folder with no row in the checker's table",
         {{"platform/planted/planted_source.h", "#pragma once", true},
          {"platform/planted/planted_source.cpp", "#include \"platform/planted/planted_source.h\"", true}},
         true,
         {"platform/planted/planted_source.cpp"}},
        {"the screen cast hands the stream's pointer to the pointer's relay, and the top puts the folders "
         "together",
         {{"platform/screen_cast/wayland_screen_source.cpp", "#include \"platform/pointer/stream_pointer_relay.h\""},
          {"platform/linux_platform.cpp", "#include \"platform/screen_cast/screen_cast_portal.h\""}},
         false,
         {}},
    };
    // The cases run in order on the one shared copy.
    for (const PlantCase& c : cases) expectCheck("check_includes.py", c);
}

// Covers three kinds of file-local name: an unnamed-namespace constant, a static function and an
// unnamed-namespace type. The same definition in two files of one target must fail and name both
// files. In two targets, or in two test files of one test program, the expected results differ as
// listed.
TEST(UnityNameCheck, FailsOnAFileLocalNameDefinedInTwoFilesOfOneTarget) {
    // Inside namespace lumivid, like the tree's own code.
    const std::string anonymousConstant = "namespace lumivid { namespace { constexpr int kPlantedSpacing = 14; } }";
    // static gives the function internal linkage, like the unnamed namespace does for the other
    // two.
    const std::string staticFunction = "namespace lumivid { static int indexOf(int i) { return i; } }";
    const std::string anonymousType = "namespace lumivid { namespace { struct Drawn { int layers = 0; }; } }";
    const PlantCase cases[] = {
        {"the tree as it is", {}, false, {}},
        {"a constant in the anonymous namespace of two editor window files",
         {{"app/editor_window/fine_tune.cpp", anonymousConstant},
          {"app/editor_window/fine_tune_row.cpp", anonymousConstant}},
         true,
         {"app/editor_window/fine_tune.cpp", "app/editor_window/fine_tune_row.cpp"}},
        {"a static function in two library files",
         {{"app/library/reel_card.cpp", staticFunction}, {"app/library/permission_hero.cpp", staticFunction}},
         true,
         {"app/library/reel_card.cpp", "app/library/permission_hero.cpp"}},
        {"a type in the anonymous namespace of two files of one core module",
         {{"core/model/recording_events.cpp", anonymousType}, {"core/model/events_window_reader.cpp", anonymousType}},
         true,
         {"core/model/recording_events.cpp", "core/model/events_window_reader.cpp"}},
        {"two test files of one test program",
         {{"tests/core/model/auto_zoom_test.cpp", anonymousConstant},
          {"tests/core/model/time_format_test.cpp", anonymousConstant}},
         true,
         {"tests/core/model/auto_zoom_test.cpp", "tests/core/model/time_format_test.cpp"}},
        {"the same name in files of two targets, never compiled together",
         {{"app/editor_window/fine_tune.cpp", anonymousConstant}, {"app/library/reel_card.cpp", anonymousConstant}},
         false,
         {}},
    };
    // The same case table shape, run against the unity-name script.
    for (const PlantCase& c : cases) expectCheck("check-unity-names.py", c);
}

// The cases expect a use to fail where no include brings its declaration in. They expect it to
// pass where the header is included, or where a class is only declared ahead and used through a
// pointer.
TEST(IncludedNameCheck, FailsOnANameUsedWithoutTheHeaderThatDeclaresIt) {
    // reel_list.h declares folderText(); the recorder's model never includes it.
    const std::string folderName =
        "namespace lumivid { QString plantedFolderName() { return folderText(\"/tmp\"); } }";
    // The tree as it is passes: that is the test layers.included_names.
    const PlantCase cases[] = {
        {"a free function used where its header is not included",
         {{"app/recorder/recording_controller.cpp", folderName}},
         true,
         {"app/recorder/recording_controller.cpp"}},
        {"the same use where the header is included",
         {{"app/recorder/recording_controller.cpp", "#include \"app/library_model/reel_list.h\"\n" + folderName}},
         false,
         {}},
        {"a type declared ahead, named without its header",
         {{"app/recorder/recording_controller.cpp",
           "namespace lumivid { class LibraryScans; LibraryScans* plantedScans() { return nullptr; } }"}},
         false,
         {}},
        {"a Qt class used where no include reaches its header",
         {{"core/common/uuid.cpp", "namespace lumivid { void plantedQuit() { QCoreApplication::quit(); } }"}},
         true,
         {"core/common/uuid.cpp"}},
        {"a Qt class declared ahead and only pointed at",
         {{"core/common/uuid.cpp", "class QCoreApplication;\nnamespace lumivid { QCoreApplication* plantedApp() { return nullptr; } }"}},
         false,
         {}},
    };
    // Runs each case against the included-names script.
    for (const PlantCase& c : cases) expectCheck("check-included-names.py", c);
}

// Calls of the listed objects' shared() are expected to fail everywhere the cases plant them:
// views, panels, a header, the kit, a test and a benchmark. They pass in the application's
// start-up file. A comment, a string literal, and a type defining its own shared() also pass.
TEST(SharedServicesCheck, FailsOnASharedObjectTakenBelowTheStartUp) {
    const std::string sharedToast =
        "namespace lumivid { void plantedToast() { Toaster::shared().show({}, {}, {}); } }";
    // Spaced as nobody writes it, but as the compiler reads it.
    const std::string sharedSetting =
        "namespace lumivid { bool plantedSetting() {"
        " return SettingsStore :: shared().value(SettingsStore::countdown); } }";
    // Each string calls shared() on one object, so a report can be matched to the object it found.
    const std::string sharedRuns = "namespace lumivid { int plantedRuns() { return RenderRuns::shared().running(); } }";
    const std::string sharedRecorder =
        "namespace lumivid { void plantedRecord() { RecordingController::shared().openBar(); } }";
    const std::string sharedLibrary = "namespace lumivid { void plantedReload() { Library::shared().reload(); } }";
    // A shared object of its own: defining its shared() is no call of it.
    const std::string ownRegistry =
        "namespace lumivid { struct PlantedRegistry { static PlantedRegistry& shared(); };\n"
        "PlantedRegistry& PlantedRegistry::shared() { static PlantedRegistry registry; return registry; } }";
    // Again the unplanted tree must pass first.
    const PlantCase cases[] = {
        {"the tree as it is", {}, false, {}},
        {"the library's view shows a toast on the shared toaster",
         {{"app/library/library_view.cpp", sharedToast}},
         true,
         {"app/library/library_view.cpp"}},
        {"the Render sheet and a side panel read the shared settings",
         {{"app/render_sheet/render_sheet.cpp", sharedSetting}, {"app/editor_window/side_panel.h", sharedSetting}},
         true,
         {"app/render_sheet/render_sheet.cpp", "app/editor_window/side_panel.h"}},
        {"the Render sheet's services take the shared library",
         {{"app/render_sheet/render_source.cpp",
           "namespace lumivid { void plantedLibrary() { Library::shared().scans().reload(); } }"}},
         true,
         {"app/render_sheet/render_source.cpp"}},
        {"the shell's root view takes the shared toaster",
         {{"app/shell/root_view.cpp", sharedToast}},
         true,
         {"app/shell/root_view.cpp"}},
        {"the kit reads the shared settings",
         {{"kit/pivora/pivora.cpp", sharedSetting}},
         true,
         {"kit/pivora/pivora.cpp"}},
        // Also beside where the application's recorder is made.
        {"a shared() call of the render runs",
         {{"app/render_model/render_job.cpp", sharedRuns}, {"app/recorder_panels/application_recorder.cpp", sharedRuns}},
         true,
         {"app/render_model/render_job.cpp", "app/recorder_panels/application_recorder.cpp"}},
        {"a recording controller's shared(), the library, toaster and settings taken by views, a test and a benchmark",
         {{"app/editor_window/editor_view.cpp", sharedRecorder},
          {"app/library/library_view.cpp", sharedLibrary},
          {"tests/app/library/library_view_test.cpp", sharedToast},
          {"bench/bench_render_sheet.cpp", sharedSetting}},
         true,
         {"app/editor_window/editor_view.cpp", "app/library/library_view.cpp",
          "tests/app/library/library_view_test.cpp", "bench/bench_render_sheet.cpp"}},
        {"the application's start-up takes every shared object",
         {{"app/shell/lumivid_app.cpp",
           sharedToast + "\n" + sharedSetting + "\n" + sharedRuns + "\n" + sharedRecorder + "\n" + sharedLibrary}},
         false,
         {}},
        {"a comment and a text name them, and a file defines a shared object of its own",
         {{"app/library/reel_actions.cpp",
           "// Toaster::shared() is the start-up's.\n"
           "namespace lumivid { const char* kPlantedWords = \"SettingsStore::shared()\"; }"},
          {"app/polish/clock.cpp", ownRegistry}},
         false,
         {}},
    };
    // Runs each case against the shared-services script.
    for (const PlantCase& c : cases) expectCheck("check-shared-services.py", c);
}

}  // namespace
}  // namespace lumivid::test
