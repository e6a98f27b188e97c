#include "app/shell/root_view.h"

#include <QResizeEvent>
#include <QTimer>

#include "app/editor/editor_presenter.h"
#include "app/library/library_view.h"
#include "app/library/reel_actions.h"
#include "app/library_model/library.h"
#include "app/log/app_log.h"
#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/polish/toaster.h"
#include "app/shell/cross_fade.h"
#include "app/shell/navigation.h"
#include "app/shell/recovery_offer.h"
#include "app/theme/alert_view.h"
#include "app/theme/click_sequence_guard.h"
#include "app/theme/ink.h"
#include "app/theme/sheet.h"
#include "app/theme/toast_host.h"

namespace lumivid {

RootView::RootView(Library& library, Navigation& navigation, Toaster& toaster, SettingsStore& settings,
                   EditorFactory editors, Sheets sheets, QWidget* parent)
    : QWidget(parent),
      library_(library),
      navigation_(navigation),
      holder_(std::move(editors)),
      sheets_(std::move(sheets)) {
    if (sheets_.recovery) {
        recovery_ = std::make_unique<RecoveryOffer>(
            *sheets_.recovery, [](const Project& project) { return ReelSaves::writeReel(project); },
            [&library](const Project& project) { library.saves().takeSaved(project); },
            sheets_.recoveryWork);
    }
    setObjectName(QStringLiteral("rootView"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Ink::canvas());
    setPalette(palette);

    libraryView_ = new LibraryView(library_, toaster, settings, this);
    connect(libraryView_, &LibraryView::recordRequested, this, &RootView::recordRequested);
    connect(libraryView_, &LibraryView::openRequested, &navigation_,
            [this](const Project& project) { navigation_.setOpenProject(project); });
    connect(libraryView_, &LibraryView::permissionRequested, &navigation_,
            [this] { navigation_.setShowPermissionSheet(true); });
    toastHost_ = new ToastHost(toaster, toastBottom, this);
    crossFade_ = new CrossFade(this);
    // Over the editor as well as the library: an import started from the menu shows wherever
    // the user is, clear of the toast.
    libraryView_->actions().setPanelHost(this, int(toastBottom + ToastHost::pillHeight + 12));

    connect(&navigation_, &Navigation::openProjectChanged, this, &RootView::followOpenReel);
    connect(&navigation_, &Navigation::showPermissionSheetChanged, this, &RootView::followPermissionSheet);
    connect(&navigation_, &Navigation::showWelcomeChanged, this, &RootView::followWelcome);

    // A reel still open from an earlier window shows again, with a new session; one that may
    // have edits to recover (or any, while the copies are not listed yet) looks for them, and
    // asks, once the window is on screen (presentSheets()).
    const auto& open = navigation_.openProject();
    if (open && !(recovery_ && recovery_->mayHaveCopy(*open))) {
        editorView_ = holder_.editor(*open).makeView(this);
        shownFolder_ = open->folder();
        libraryView_->hide();
        toastHost_->hide();
    }
}

RootView::~RootView() {
    // The question goes unanswered; its copy stays for the next open.
    recovery_.reset();
    // The editor's view goes before the session it shows; closing the session saves the reel.
    delete editorView_.data();
    holder_.drop();
}

AlertView* RootView::recoveryAlert() const { return recovery_ ? recovery_->alert() : nullptr; }

bool RootView::leaveEditor(std::function<void()> then) {
    EditorSession* held = holder_.held();
    if (!held) return true;
    const std::optional<Error> failed = held->closeIfKept();
    if (!failed) return true;
    askAboutUnkeptEdits(*failed, std::move(then));
    return false;
}

void RootView::askAboutUnkeptEdits(const Error& failure, std::function<void()> then) {
    EditorSession* held = holder_.held();
    if (!held) return;
    if (unkept_) return;
    const QString name = QString::fromStdString(held->project().info().name);
    // Asked again after a Try Again that found the same: the question says so.
    const EditorPresenter::EditsAre edits =
        tryingAgain_ ? EditorPresenter::EditsAre::stillUnkept : EditorPresenter::EditsAre::unkept;
    qCWarning(shellLog).noquote() << (tryingAgain_ ? "Asked again" : "Asked")
                                  << "whether to try again or discard the unsaved edits of"
                                  << QString::fromStdString(held->project().folder().string()) << ":"
                                  << QString::fromStdString(failure.describe());
    unkept_ = AlertView::ask(QStringLiteral("Your edits to “%1” can’t be saved").arg(name),
                             EditorPresenter::saveFailureText(name, failure, edits), QStringLiteral("Try Again"),
                             QStringLiteral("Discard Edits"), window());
    connect(unkept_, &AlertView::answered, this, [this, then = std::move(then)](AlertView::Answer answer) {
        // Answered: its sheet is on its way out, and a try that fails again asks a new question.
        unkept_ = nullptr;
        const bool tryAgain = answer == AlertView::Answer::primary;
        if (!tryAgain) {
            // The one way the edits go: the user said so.
            if (EditorSession* session = holder_.held()) session->discardAndClose();
        }
        // Later, not inside the answer's click.
        QTimer::singleShot(0, this, [this, then, tryAgain] {
            tryingAgain_ = tryAgain;
            then();
            tryingAgain_ = false;
        });
    });
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Watching from the start: the click that opens a reel is seen before it opens it.
    ClickSequenceGuard::watch(this);
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    libraryView_->setGeometry(rect());
    if (editorView_) editorView_->setGeometry(rect());
    crossFade_->setGeometry(rect());
}

void RootView::followOpenReel() {
    const std::optional<Project>& open = navigation_.openProject();
    const std::optional<std::filesystem::path> folder = open ? std::optional(open->folder()) : std::nullopt;
    if (recovery_ && recovery_->askingAbout()) {
        // A saved change of the reel asked about changes nothing; any other reel (or none) means
        // the user went elsewhere, and the question waits for the next open.
        if (folder == recovery_->askingAbout()) return;
        recovery_->withdraw();
    }
    // Only a change of reel switches; a new name or saved settings of the same reel do not.
    if (folder == shownFolder_) return;
    // Nor does the open reel's folder moving under it: its editor goes on at the new place.
    if (folder && editorView_ && holder_.held() && holder_.held()->project().folder() == *folder) {
        shownFolder_ = folder;
        return;
    }
    // Leaving a reel whose edits can be kept nowhere is asked first; the editor stays meanwhile.
    if (EditorSession* held = holder_.held(); held && editorView_ && held->project().folder() == shownFolder_) {
        if (std::optional<Error> failed = held->closeIfKept()) {
            const std::optional<Project> wanted = open;
            navigation_.setOpenProject(held->project());
            askAboutUnkeptEdits(*failed, [this, wanted] { navigation_.setOpenProject(wanted); });
            return;
        }
    }
    // The answer opens the reel, as it is to open, if the user is still on it then; so does the
    // reading of a copy that turns out to offer nothing.
    if (open && recovery_ && recovery_->ask(*open, window(), [this](const Project& project) { switchTo(project); })) return;
    switchTo(open);
}

void RootView::switchTo(const std::optional<Project>& open) {
    const std::optional<std::filesystem::path> folder = open ? std::optional(open->folder()) : std::nullopt;

    QWidget* leaving = editorView_ ? editorView_.data() : libraryView_;
    CrossFade::Side from{leaving->isVisible() ? leaving->grab() : QPixmap(), editorView_ ? editorScale : libraryScale};

    // The old view goes first: it may still look at the session that is about to close.
    if (editorView_) delete editorView_.data();
    if (open) {
        editorView_ = holder_.editor(*open).makeView(this);
        editorView_->setGeometry(rect());
        editorView_->show();
        libraryView_->hide();
        toastHost_->hide();  // the editor shows its own toasts
    } else {
        holder_.drop();
        libraryView_->setGeometry(rect());
        libraryView_->show();
        toastHost_->show();
        toastHost_->raise();
    }
    shownFolder_ = folder;
    // What comes under the pointer takes none of the click that brought it: the second press of
    // a double click on a reel card does not reach the editor, nor that of a double click on the
    // library button the reel card that comes under it.
    ClickSequenceGuard::replaced(this);

    QWidget* entering = editorView_ ? editorView_.data() : libraryView_;
    const bool reduce = reducedMotion();
    CrossFade::Side to{isVisible() ? entering->grab() : QPixmap(), editorView_ ? editorScale : libraryScale};
    if (reduce) {
        from.scale = 1.0;
        to.scale = 1.0;
    }
    crossFade_->start(std::move(from), std::move(to), reduce ? Motion::fade() : Animation::spring(0.3, 1.0));
}

void RootView::presentSheets() {
    followPermissionSheet(navigation_.showPermissionSheet());
    followWelcome(navigation_.showWelcome());
    // A reel open before the window, which was held back for its recovery question.
    followOpenReel();
}

void RootView::followPermissionSheet(bool show) {
    if (!show) {
        if (permissionSheet_) permissionSheet_->close();
        return;
    }
    if (permissionSheet_ || !sheets_.permission) return;
    permissionSheet_ = new Sheet(
        sheets_.permission(nullptr), [navigation = &navigation_] { navigation->setShowPermissionSheet(false); },
        window());
    permissionSheet_->open();
}

void RootView::followWelcome(bool show) {
    if (!show) {
        if (welcomeSheet_) welcomeSheet_->close();
        return;
    }
    if (welcomeSheet_ || !sheets_.welcome) return;
    welcomeSheet_ = new Sheet(
        sheets_.welcome(nullptr), [navigation = &navigation_] { navigation->setShowWelcome(false); }, window());
    welcomeSheet_->open();
}

}  // namespace lumivid
