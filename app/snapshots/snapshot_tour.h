#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QThreadPool>
#include <QVariant>

#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/project.h"

class QWidget;

namespace lumivid {

class EditorModel;
class Library;
class LibraryView;
class RecordingController;
class SettingsStore;
class Toaster;

// The screenshot tour (LUMIVID_SNAPSHOT_DIR): walks the running application through its main
// screen states (library, welcome tour, permission sheet, editor, Render sheet, recording bar,
// countdown, area picker, Settings) and writes each as a PNG of its window into the folder,
// the catalogue a person looks through to see every screen at once. It drives the real objects
// through the operations the user's actions use; the pauses between the steps let pictures,
// animations and background work settle, and are timers: the event loop stays free.
//
// It sits below the shell and knows no shell type: the shell hands in its windows and what it
// does to them through `Windows`.
class SnapshotTour : public QObject {
    Q_OBJECT

public:
    // What the shell knows of its windows and does to them. Any may be empty: what it serves
    // is then missing, and its images are reported as having no window.
    struct Windows {
        std::function<QWidget*()> main;              // the main window, or null
        std::function<LibraryView*()> library;       // the library's view in it, or null
        std::function<QWidget*()> editor;            // the open reel's editor view, or null
        std::function<void(std::optional<Project> reel)> openReel;  // none: back to the library
        std::function<void(std::optional<int> page)> showWelcome;   // none: hidden
        std::function<void(bool show)> showPermission;
        std::function<void()> openSettings;          // as the menu's Settings… does
        std::function<QWidget*()> settings;          // the Settings window once made, or null
        std::function<void(int status)> end;         // quits the application with `status`
    };

    struct Parts {
        Library& library;
        SettingsStore& store;
        Toaster& toaster;
        RecordingController* recorder = nullptr;  // none: no recorder images
    };


    // Starts the tour into `dir` and returns at once; the tour ends the application when done
    // (status 0), unless LUMIVID_SNAPSHOT_STAY is set, or when no editor opens (status 1).
    static void run(const std::string& dir, Windows windows, Parts parts);

    SnapshotTour(std::filesystem::path dir, Windows windows, Parts parts, bool stay, QObject* parent = nullptr);
    ~SnapshotTour() override;

    void start();

private:
    using Next = std::function<void()>;
    using Step = std::function<void(Next next)>;

    void buildSteps();
    void act(std::function<void()> action);
    void wait(double seconds);
    void later(Step step);
    void advance();
    void finish(int status);

    // Writes `window` as `name`.png; says so and goes on when there is none or it can't.
    void shot(const QString& name, QWidget* window);
    QWidget* main() const { return windows_.main ? windows_.main() : nullptr; }
    QWidget* sheetWindow() const;
    EditorModel* editor() const;
    void setPanels(std::initializer_list<std::pair<const char*, bool>> panels);
    // Scrolls the editor's side panel to the fine-tune box, its heading at the top.
    void showFineTune();
    void setLight(bool light);
    void makeFixtures(Next next);
    void makeFixture(std::size_t index, Next next);

    std::filesystem::path dir_;
    Windows windows_;
    Parts parts_;
    bool stay_ = false;
    std::deque<Step> steps_;
    // Every key the tour writes, as it was before, put back at the end.
    std::map<std::string, std::optional<QVariant>> keptKeys_;
    QPalette keptPalette_;
    std::vector<Project> keptReels_;
    QRect keptFrame_;
    std::optional<Project> openedReel_;
    QPointer<QObject> editor_;
    // The fixture reels are encoded here, one at a time, off the main thread.
    QThreadPool fixtures_;
    bool ended_ = false;
};

}  // namespace lumivid
