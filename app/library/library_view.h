#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <QInputDialog>
#include <QPointer>
#include <QWidget>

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
class Library;
class NoMatchesView;
class RecordButton;
class ReelCard;

// What the main window shows while no reel is open: a toolbar with the logo, the search field
// and "Import Video"; the header with the reel count, the time recorded and Record; the access
// banner while the screen may not be recorded; then the reels by day as a grid of cards, the
// first-run state, or the view of a search that matches nothing. Everything shown is read from
// the library; every action is a call into it, except Record (the header's button, Ctrl+N and
// the first-run state's button), which is announced by recordRequested() for the shell to
// hand to the recorder.
class LibraryView : public QWidget {
    Q_OBJECT

public:
    explicit LibraryView(Library& library, QWidget* parent = nullptr);
    ~LibraryView() override;

    // "3 REELS · 4:12 RECORDED", or the walkthrough sentence without reels.
    static QString subtitle(const std::vector<Project>& projects);
    // The newest reel has the highest number, the oldest 1; a search does not renumber.
    int cardNumber(const Project& project) const;

    QString subtitleText() const;
    RecordButton* recordButton() const { return record_; }
    QLineEdit* searchField() const { return search_; }
    DarkButton* importButton() const { return import_; }
    AccessBanner* banner() const { return banner_; }
    EmptyLibraryView* emptyView() const { return empty_; }
    NoMatchesView* noMatchesView() const { return noMatches_; }
    std::vector<DaySection*> sections() const;
    ReelCard* card(const std::filesystem::path& folder) const;
    QScrollArea* scrollArea() const { return scroll_; }
    // The rename alert while one is open.
    QInputDialog* renameDialog() const { return renameDialog_; }

    // The card menu's entries, as the menu calls them.
    void openReel(const Project& project);
    void beginRename(const Project& project);
    void showInFiles(const Project& project);
    void moveToTrash(const Project& project);

signals:
    void recordRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar(QVBoxLayout* outer);
    void buildHeader(QVBoxLayout* column);
    void rebuild();
    void refreshBanner();
    void revealCards();
    // Whether the cards that come into view are made in the same step or on the next pass.
    enum class Reveal { now, nextPass };
    void fitContent(Reveal reveal = Reveal::now);
    void setUpCard(ReelCard& card);
    void showMenu(const Project& project, const QPoint& globalPos);

    Library& library_;
    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QLineEdit* search_ = nullptr;
    DarkButton* import_ = nullptr;
    QLabel* subtitle_ = nullptr;
    RecordButton* record_ = nullptr;
    AccessBanner* banner_ = nullptr;
    EmptyLibraryView* empty_ = nullptr;
    NoMatchesView* noMatches_ = nullptr;
    QWidget* sectionsHost_ = nullptr;
    QVBoxLayout* sectionsColumn_ = nullptr;
    std::vector<QPointer<DaySection>> sections_;
    std::vector<std::filesystem::path> numbering_;
    QPointer<QInputDialog> renameDialog_;
};

}  // namespace lumivid
