#pragma once

#include <filesystem>
#include <set>
#include <vector>

#include <QDate>
#include <QObject>
#include <QString>

#include "core/model/project.h"

namespace lumivid {

// A reel's folder as a log line or a message shows it. Only for showing: a folder name that is
// not valid UTF-8 loses bytes in a QString, so reels go by their std::filesystem::path
// everywhere else (signals, lookups, the Trash).
QString folderText(const std::filesystem::path& folder);

// The list of reels the library holds, newest first, with the search the window applies and
// the days it groups by. Observers hear of a change of the list itself (reels added, removed
// or reordered) apart from a change of one reel's record (a save, a rename), which reaches
// only the observers of that reel: the library window then redraws that reel's card alone.
// Main thread only; the library fills it.
class ReelList : public QObject {
    Q_OBJECT

public:
    using Folder = std::filesystem::path;

    struct Day {
        QString title;
        std::vector<Project> reels;
    };

    explicit ReelList(QObject* parent = nullptr);
    ~ReelList() override;

    const std::vector<Project>& projects() const { return projects_; }
    // Whether the listed reel of `folder` is a damaged one: its recording cannot be read, so it
    // can be shown in Files or moved to the Trash, and nothing more.
    bool isDamaged(const Folder& folder) const { return damaged_.contains(folder); }
    // Whether such a reel is one whose project file is only too large to read (no damage).
    bool isTooLarge(const Folder& folder) const { return tooLarge_.contains(folder); }
    // The listed reel of `folder`, or null.
    const Project* find(const Folder& folder) const;
    // False until the first scan is shown: before that an empty list means "not known yet".
    bool hasLoaded() const { return loaded_; }

    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    // Whether the reel's name holds the search (blanks around it ignored, any case).
    bool matchesQuery(const Project& project) const;
    std::vector<Project> filtered() const;
    // The filtered reels by day, newest first, titled from today().
    std::vector<Day> days() const;
    std::vector<Day> days(const QDate& today) const;
    static QString dayTitle(const QDate& day, const QDate& today);
    // The local day the titles count from: the wall clock's, unless setToday() fixed it.
    QDate today() const;
    // Fixes the day the titles count from, for whoever dates reels by a day of its own (a test
    // that runs across midnight must see its reels grouped by the day it dated them on); an
    // invalid date follows the wall clock again. The list is shown again when the day changes.
    void setToday(const QDate& day);
    // The local day a reel was recorded on.
    static QDate dayOf(const Project& project);

    // --- Changes, made by the library -------------------------------------------------------
    // Shows what a scan found, `damaged` the folders among them whose recording cannot be
    // read. The same reels in the same order and state tell each changed reel apart; anything
    // else (or the first list) is a change of the list.
    void show(std::vector<Project> reels, std::set<Folder> damaged = {}, std::set<Folder> tooLarge = {});
    // Puts a saved reel in place of its old record; false when it is not listed.
    bool replace(const Project& project);
    // Takes a reel out of the list; false when it is not listed.
    bool remove(const Folder& folder);

signals:
    // Reels came, went or moved: the list as a whole is to be shown again.
    void listChanged();
    // The record of one listed reel changed; its place in the list did not.
    void reelChanged(const std::filesystem::path& folder);
    void queryChanged(const QString& query);

private:
    std::vector<Project> projects_;
    std::set<Folder> damaged_;
    std::set<Folder> tooLarge_;
    QString query_;
    bool loaded_ = false;
    // Invalid: the wall clock's day.
    QDate today_;
};

}  // namespace lumivid
