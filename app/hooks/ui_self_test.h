#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/hooks/hook_report.h"
#include "app/hooks/launch_hooks.h"
#include "core/model/project.h"

namespace lumivid {

class EditorModel;
class HookSteps;
class Library;
class ReelActions;
class RenderJob;
class RenderRuns;
class SettingsStore;
class Toaster;
struct RenderState;
struct Shot;

// The LUMIVID_UI_TEST hook: drives the running application through the objects its windows use
// (the library, the editor the main window opens for a reel, two renders, the toasts, an import)
// in a fixed sequence of 28 checks, one line each, printed as they come and written into
// ui-report.txt in the test's folder; then prints "ui test done: N failures" and quits the
// application, with status 0 only when every check passed.
//
// It edits, renames and imports reels, so it works only on a library prepared for it: it
// refuses to start unless LUMIVID_LIBRARY_DIR names a folder (not the user's own library). The
// prepared library holds a reel whose project.json cannot be read, a reel in a folder named
// "nook" with clicks enough for a zoom shot, a wide shot over 1 s and a shot over 2 s, at least
// 6 s long; LUMIVID_UI_EXPECT is how many reels it lists.
class UiSelfTest : public QObject {
    Q_OBJECT

public:
    // What the test needs of the application's shell, which sits above it: the reel open in the
    // main window, and the application's end.
    struct Shell {
        Library* library = nullptr;
        // What the library's actions keep (the import folder) and tell the user through, as the
        // library window's do.
        SettingsStore* store = nullptr;
        Toaster* toaster = nullptr;
        // Where its renders run, as the Render sheet's do, so that quitting stops them.
        RenderRuns* runs = nullptr;
        std::function<std::optional<Project>()> openProject;
        std::function<void(std::optional<Project>)> setOpenProject;
        // Quits the application, which then ends with `status`.
        std::function<void(int status)> quit;
    };

    static constexpr const char* kReportName = "ui-report.txt";

    // Starts the test on the event loop; it ends the application itself. `dir` is the variable's
    // value as it is. A refusal prints why and quits with status 1.
    static void run(const std::string& dir, Shell shell, const EnvironmentLookup& environment,
                    QObject* parent);

    // Why the test must not run with this folder and environment; none when it may.
    static std::optional<std::string> refusal(const std::string& dir, const EnvironmentLookup& environment,
                                              const std::filesystem::path& usersLibrary);
    // LUMIVID_UI_EXPECT as a whole number with an optional sign; 0 when missing or not one.
    static int expectedCount(const std::optional<std::string>& text);
    // A render's state as check 21 shows it: setup, running, done(file URL), failed("message").
    static std::string stateText(const RenderState& state);
    // The summary that ends the report.
    static std::string summary(int failures);

    ~UiSelfTest() override;

private:
    UiSelfTest(std::filesystem::path folder, Shell shell, int expected, QObject* parent);

    void script();
    void libraryChecks();
    void openNook();
    void editorChecks();
    void renderChecks();
    void importChecks();

    // Adds a line for a check; a failed one counts.
    void check(bool passed, const std::string& label);
    // A step that needs a shot the prepared reel should hold: fails and ends the test without it.
    bool need(const std::optional<Shot>& shot, const std::string& what);
    // Writes the report, says how it went and quits the application.
    void finish();
    // The editor of the nook reel; ends the test when it has gone meanwhile.
    EditorModel* editor();
    std::vector<Project> listed() const;
    std::optional<Project> reloaded(const std::filesystem::path& folder) const;

    std::filesystem::path folder_;
    Shell shell_;
    int expected_ = 0;
    HookReport report_;
    int failures_ = 0;
    bool finished_ = false;
    HookSteps* steps_ = nullptr;
    ReelActions* actions_ = nullptr;

    // What the steps hand on to the later ones.
    std::optional<Project> nook_;
    QPointer<EditorModel> editor_;
    std::size_t clicks_ = 0;
    std::size_t expectedZooms_ = 0;
    int zoomNumber_ = 0;          // the shot zoomed to 2.5×
    double before_ = 0;           // the output length before a speed change
    double wideLength_ = 0;       // the sped-up shot's source length
    std::size_t shotCount_ = 0;   // before a split
    double edge_ = 0;             // the dragged edge's first place
    double movedTo_ = 0;          // where the drag took it
    std::size_t reelCount_ = 0;   // before an import
    std::optional<std::filesystem::path> renamed_;  // the reel renamed, once the library answered
    std::shared_ptr<RenderJob> firstRender_;
    std::shared_ptr<RenderJob> secondRender_;
    std::filesystem::path firstFile_;
    std::filesystem::path secondFile_;
    std::filesystem::path importFixture_;
    std::filesystem::path notAVideo_;
};

}  // namespace lumivid
