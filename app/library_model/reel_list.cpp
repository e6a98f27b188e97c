/*
 * Holds the listed reels, the folders marked damaged or too large, the search query and the day
 * taken as today, and derives the filtered, day-grouped view from them. show() replaces the whole
 * list from a scan. It emits listChanged for a first load or any change of membership, order or
 * marks, and reelChanged for each reel when only the reels' info changed. replace() and remove()
 * apply single changes made here.
 */
#include "app/library_model/reel_list.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QDateTime>
#include <QFile>
#include <QLocale>

namespace lumivid {

namespace {

// Only spaces and tabs are trimmed. For example, "  cat\t" gives "cat", and a query that is all
// blanks gives an empty text, which matches every reel.
QString trimmedQuery(const QString& query) {
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = query.size();
    while (start < end && blank(query[start])) {
        ++start;
    }
    while (end > start && blank(query[end - 1])) {
        --end;
    }
    return query.mid(start, end - start);
}

}  // namespace

// Turns the path's native bytes into text with QFile's file-name decoding.
QString folderText(const std::filesystem::path& folder) {
    return QFile::decodeName(QByteArray::fromStdString(folder.native()));
}

ReelList::ReelList(QObject* parent) : QObject(parent) {}

ReelList::~ReelList() = default;

const Project* ReelList::find(const Folder& folder) const {
    const auto it = std::find_if(projects_.begin(), projects_.end(),
                                 [&](const Project& project) { return project.folder() == folder; });
    return it == projects_.end() ? nullptr : &*it;
}

void ReelList::setQuery(const QString& query) {
    if (query_ == query) {
        return;
    }
    query_ = query;
    emit queryChanged(query_);
}

bool ReelList::matchesQuery(const Project& project) const {
    const QString text = trimmedQuery(query_);
    // A match is a case-insensitive substring of the reel's name.
    return text.isEmpty() || QString::fromStdString(project.info().name).contains(text, Qt::CaseInsensitive);
}

std::vector<Project> ReelList::filtered() const {
    // With no query, the whole list is returned as a copy.
    if (trimmedQuery(query_).isEmpty()) {
        return projects_;
    }
    std::vector<Project> result;
    for (const Project& project : projects_) {
        if (matchesQuery(project)) {
            result.push_back(project);
        }
    }
    return result;
}

QDate ReelList::dayOf(const Project& project) {
    // The creation time is truncated to whole seconds and read in local time, so a reel's day
    // follows the machine's time zone.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(project.info().created.time_since_epoch()).count();
    return QDateTime::fromSecsSinceEpoch(seconds).date();
}

std::vector<ReelList::Day> ReelList::days() const { return days(today()); }

// An invalid today_ (never set) means the real current date.
QDate ReelList::today() const { return today_.isValid() ? today_ : QDate::currentDate(); }

void ReelList::setToday(const QDate& day) {
    if (day == today_) return;
    today_ = day;
    emit listChanged();
}

std::vector<ReelList::Day> ReelList::days(const QDate& today) const {
    // Each day's group is found by linear search and keeps the list's order within it. The
    // stable_sort then puts the days newest first.
    std::vector<std::pair<QDate, std::vector<Project>>> groups;
    for (Project& project : filtered()) {
        const QDate day = dayOf(project);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == day; });
        if (group == groups.end()) {
            groups.push_back({day, {}});
            group = std::prev(groups.end());
        }
        group->second.push_back(std::move(project));
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Day> result;
    result.reserve(groups.size());
    for (auto& [day, reels] : groups) {
        result.push_back({dayTitle(day, today), std::move(reels)});
    }
    return result;
}

QString ReelList::dayTitle(const QDate& day, const QDate& today) {
    if (day == today) {
        return QStringLiteral("Today");
    }
    if (day == today.addDays(-1)) {
        return QStringLiteral("Yesterday");
    }
    // A day in today's year shows its weekday and no year; an older day shows its year and no
    // weekday.
    const QLocale locale;
    if (day.year() == today.year()) {
        return locale.toString(day, QStringLiteral("dddd, MMM d"));
    }
    return locale.toString(day, QStringLiteral("MMM d, yyyy"));
}

void ReelList::show(std::vector<Project> reels, std::set<Folder> damaged, std::set<Folder> tooLarge) {
    const bool first = !loaded_;
    loaded_ = true;
    // This must be worked out before damaged_ and tooLarge_ are overwritten below.
    const bool sameDamage = damaged == damaged_ && tooLarge == tooLarge_;
    damaged_ = std::move(damaged);
    tooLarge_ = std::move(tooLarge);
    // Only when the folders, their order and both mark sets all match can per-reel signals stand
    // in for a full reset.
    const bool sameReels = sameDamage && reels.size() == projects_.size() &&
                           std::equal(reels.begin(), reels.end(), projects_.begin(),
                                      [](const Project& a, const Project& b) { return a.folder() == b.folder(); });
    if (first || !sameReels) {
        projects_ = std::move(reels);
        emit listChanged();
        return;
    }
    std::vector<Folder> changed;
    // Sizes and folders already match, so equal positions name the same reel.
    for (std::size_t i = 0; i < reels.size(); ++i) {
        if (!(reels[i].info() == projects_[i].info())) {
            changed.push_back(reels[i].folder());
        }
    }
    projects_ = std::move(reels);
    for (const Folder& folder : changed) {
        emit reelChanged(folder);
    }
}

bool ReelList::replace(const Project& project) {
    // The reel is found by Project's equality. It returns false when the reel is not listed, and
    // true without a signal when its info is unchanged.
    const auto it = std::find(projects_.begin(), projects_.end(), project);
    if (it == projects_.end()) {
        return false;
    }
    if (it->info() == project.info()) {
        return true;
    }
    *it = project;
    emit reelChanged(project.folder());
    return true;
}

bool ReelList::remove(const Folder& folder) {
    const auto it = std::find_if(projects_.begin(), projects_.end(),
                                 [&](const Project& project) { return project.folder() == folder; });
    if (it == projects_.end()) {
        return false;
    }
    projects_.erase(it);
    // The folder's marks go with it, so a later show compares against the sets that are really
    // listed.
    damaged_.erase(folder);
    tooLarge_.erase(folder);
    emit listChanged();
    return true;
}

}  // namespace lumivid
