#pragma once

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/shell/editor_holder.h"
#include "app/shell/recovery_offer.h"
#include "app/theme/alert_view.h"
#include "app/theme/sheet.h"
#include "core/model/recovery_copies.h"

namespace lumivid {

class AlertView;
class CrossFade;
class Library;
class LibraryView;
class Navigation;
class SettingsStore;
class Sheet;
class ToastHost;
class Toaster;

// The main window's content: the library, or the editor of the open reel, switched with a
// short cross-fade whenever the navigation's open reel changes (a plain fade when the user asked
// for less motion); the toast pill over the library and the import cards over both; the
// permission and welcome sheets while the navigation asks for them. Its EditorHolder keeps the
// one editor session. A reel whose last edits could not be saved asks whether to recover them
// before its editor is made; its copy is read, and the answer carried out, off the main thread,
// and nothing new shows meanwhile.
class RootView : public QWidget {
    Q_OBJECT

public:
    struct Sheets {
        // The sheets' content, made when a flag asks for them.
        std::function<QWidget*(QWidget* parent)> permission;
        std::function<QWidget*(QWidget* parent)> welcome;
        // Where the edits that a failed save at close kept are; none: nothing is offered.
        std::optional<RecoveryCopies> recovery;
        // Where the copies are read and the recovered reels written; none: Qt's shared pool.
        RecoveryOffer::Work recoveryWork;
    };

    // The toast pill draws `toaster`; the library tells the user through it and keeps its
    // import folder in `settings`.
    RootView(Library& library, Navigation& navigation, Toaster& toaster, SettingsStore& settings, EditorFactory editors,
             Sheets sheets, QWidget* parent = nullptr);
    ~RootView() override;

    LibraryView* libraryView() const { return libraryView_; }
    // The editor's view while a reel is open, else null.
    QWidget* editorView() const { return editorView_; }
    EditorHolder& holder() { return holder_; }
    CrossFade* crossFade() const { return crossFade_; }
    ToastHost* toastHost() const { return toastHost_; }
    Sheet* permissionSheet() const { return permissionSheet_; }
    Sheet* welcomeSheet() const { return welcomeSheet_; }
    // The question about a reel's unsaved edits while it is asked, else null.
    AlertView* recoveryAlert() const;
    // Lets the open reel go when its edits are kept (its file or a recovery copy took them), and
    // says so. Otherwise the editor stays, the user is asked to try again or to discard the
    // edits, and `then` runs once they did: after a try that kept them, or after the discard.
    bool leaveEditor(std::function<void()> then);
    // That question while it is asked, else null.
    AlertView* unkeptEditsAlert() const { return unkept_.data(); }

    // Presents the sheets whose flags were already set before this view was in its window.
    void presentSheets();

    static constexpr qreal toastBottom = 22.0;
    static constexpr qreal editorScale = 0.985;
    static constexpr qreal libraryScale = 1.01;

signals:
    void recordRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followOpenReel();
    // Shows the editor of `open`, or the library.
    void switchTo(const std::optional<Project>& open);
    void followPermissionSheet(bool show);
    void followWelcome(bool show);
    void askAboutUnkeptEdits(const Error& failure, std::function<void()> then);

    Library& library_;
    Navigation& navigation_;
    EditorHolder holder_;
    Sheets sheets_;
    LibraryView* libraryView_ = nullptr;
    QPointer<QWidget> editorView_;
    std::optional<std::filesystem::path> shownFolder_;
    CrossFade* crossFade_ = nullptr;
    ToastHost* toastHost_ = nullptr;
    QPointer<Sheet> permissionSheet_;
    QPointer<Sheet> welcomeSheet_;
    std::unique_ptr<RecoveryOffer> recovery_;
    QPointer<AlertView> unkept_;
    // A Try Again of that question is under way: one asked now is asked again.
    bool tryingAgain_ = false;
};

}  // namespace lumivid
