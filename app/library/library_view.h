#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/library/rename_sheet.h"
#include "app/polish/animation.h"
#include "app/polish/animator.h"
#include "core/model/project.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace lumivid {

class AccessBanner;
class DarkButton;
class DaySection;
class EmptyLibraryView;
class GhostLayer;
class Library;
class NoMatchesView;
class NumericText;
class RecordButton;
class ReelActions;
class SectionStack;
class ReelCard;
class SettingsStore;
class Toaster;
class TransitionSlot;

// What the main window shows while no reel is open: a toolbar with the logo, the search field
// and "Import Video"; the header with the reel count, the time recorded and Record; the access
// banner while the screen may not be recorded; then the reels by day as a grid of cards, the
// first-run state, or the view of a search that matches nothing. Everything shown is read from
// the library; every action on a reel goes through its ReelActions (which tells the user how it
// went). What belongs to the shell is announced: Record (the header's button, Ctrl+N and the
// first-run state's button), opening a reel and the banner's Set Up.
//
// A saved change of one reel redraws that reel's card alone; a change of the list (reels added
// or removed, the search) lays out the days and cards again. A hidden view does none of this:
// it notes what changed and catches up, without motion, when it is shown.
//
// Changes of the shown reels (a reel added or removed, a search narrowing or widening the list)
// and of the screen access animate: cards come in growing and fading in and leave shrinking and
// fading out, the banner slides in from the top, the first-run state and the view of a search
// without matches fade, and the days and cards that stay glide to their new places. The first fill of a view that has
// shown no reels yet does not animate: a library of hundreds of reels simply appears.
class LibraryView : public QWidget {
    Q_OBJECT

public:
    // Tells the user through `toaster`; its reel actions keep the import chooser's folder in
    // `settings`.
    LibraryView(Library& library, Toaster& toaster, SettingsStore& settings, QWidget* parent = nullptr);
    ~LibraryView() override;

    // "3 REELS · 4:12 RECORDED", or the walkthrough sentence without reels.
    static QString subtitle(const std::vector<Project>& projects);
    // The newest reel has the highest number, the oldest 1; a search does not renumber.
    int cardNumber(const Project& project) const;

    QString subtitleText() const;
    NumericText* subtitleFigure() const { return subtitle_; }
    RecordButton* recordButton() const { return record_; }
    QLineEdit* searchField() const { return search_; }
    DarkButton* importButton() const { return import_; }
    AccessBanner* banner() const { return banner_; }
    EmptyLibraryView* emptyView() const { return empty_; }
    NoMatchesView* noMatchesView() const { return noMatches_; }
    TransitionSlot* bannerSlot() const { return bannerSlot_; }
    TransitionSlot* noMatchesSlot() const { return noMatchesSlot_; }
    // What has just left the window, fading where it stood.
    GhostLayer* ghosts() const { return ghosts_; }
    std::vector<DaySection*> sections() const;
    ReelCard* card(const std::filesystem::path& folder) const;
    QScrollArea* scrollArea() const { return scroll_; }
    // The rename sheet while one is open.
    RenameSheet* renameSheet() const { return renameSheet_; }
    ReelActions& actions() const { return *actions_; }

    // The card menu's entries, as the menu calls them.
    void openReel(const Project& project);
    void beginRename(const Project& project);
    void showInFiles(const Project& project);
    void moveToTrash(const Project& project);

signals:
    void recordRequested();
    // A card was clicked (or Open chosen), or an import finished: the shell opens the reel.
    void openRequested(const lumivid::Project& project);
    // The access banner's Set Up: the shell shows the permission sheet.
    void permissionRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The Record button and the first-run steps name the key the desktop bound, if any.
    void followRecorderKey();
    void buildToolbar(QVBoxLayout* outer);
    void buildHeader(QVBoxLayout* column);
    void rebuild();
    // The count and the time recorded; the figures roll when the number of reels changed.
    void refreshSubtitle();
    // One reel's record changed: its card alone is redrawn, unless the change moves it into or
    // out of the shown days (the search, its day), which rebuilds.
    void updateReel(const std::filesystem::path& folder);
    void showThumbnail(const std::filesystem::path& folder);
    void showScrubFrames(const std::filesystem::path& folder);
    // What changed while the view was hidden, shown at once.
    void catchUp();
    void refreshBanner();
    // The animation of a change of the shown reels or of the access, or none when it jumps.
    std::optional<Animation> motionFor(bool changed) const;
    void ghostCard(ReelCard& card, const Animation& motion);
    void revealCards();
    // Tells the library the size of a card's picture in device pixels, the size its thumbnails
    // are held at.
    void holdThumbnailsAtCardSize();
    // Whether the cards that come into view are made in the same step or on the next pass.
    enum class Reveal { now, nextPass };
    void fitContent(Reveal reveal = Reveal::now);
    // Makes the next layout pass glide the day sections from where they stand now.
    void glideSectionsWith(const std::optional<Animation>& motion);
    void placeSections();
    void setUpCard(ReelCard& card);
    // Hands a card its pictures: a card made, or one scrolled back into view.
    void fillCard(ReelCard& card);
    DaySection* sectionShowing(const std::filesystem::path& folder) const;
    void showMenu(const Project& project, const QPoint& globalPos);

    Library& library_;
    Toaster& toaster_;
    ReelActions* actions_ = nullptr;
    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QLineEdit* search_ = nullptr;
    DarkButton* import_ = nullptr;
    NumericText* subtitle_ = nullptr;
    std::optional<std::size_t> shownCount_;  // reels the subtitle last counted
    RecordButton* record_ = nullptr;
    AccessBanner* banner_ = nullptr;
    EmptyLibraryView* empty_ = nullptr;
    NoMatchesView* noMatches_ = nullptr;
    TransitionSlot* bannerSlot_ = nullptr;
    TransitionSlot* emptySlot_ = nullptr;
    TransitionSlot* noMatchesSlot_ = nullptr;
    GhostLayer* ghosts_ = nullptr;
    // The day sections are placed by hand over the column's place for them, so they can glide
    // to a new place (a banner came, a state view went) while the column lays out at once.
    QWidget* sectionsPlace_ = nullptr;
    SectionStack* sectionsHost_ = nullptr;
    std::vector<QPointer<DaySection>> sections_;
    std::vector<std::filesystem::path> numbering_;
    // The folders of the cards shown, in order: a change of them is what animates.
    std::vector<std::filesystem::path> shown_;
    // Whether the view has taken in the library's list once (at its making with reels in it,
    // or on the first news of the list).
    bool filled_ = false;
    bool fitting_ = false;
    // Whether damaged reels are being rebuilt, as last heard.
    bool recovering_ = false;
    bool refit_ = false;
    // Changes heard while hidden: the list as a whole, single reels, pictures, the banner.
    bool staleList_ = true;
    bool staleBanner_ = true;
    std::set<std::filesystem::path> staleReels_;
    std::set<std::filesystem::path> staleThumbnails_;
    std::set<std::filesystem::path> staleFrames_;
    bool catchingUp_ = false;
    std::optional<Animation> sectionsMotion_;
    std::optional<int> sectionsFrom_;
    Animator sectionsGlide_{0.0};
    QPointer<RenameSheet> renameSheet_;
};

}  // namespace lumivid
