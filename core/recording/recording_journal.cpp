/*
 * Writes the journal's records as a kind word followed by numbers, and reads them back. `parse`
 * checks the header, walks only complete lines, dispatches on the kind and passes over lines whose
 * numbers do not read. Pauses are replayed through a `PauseClock`. `read` loads the file within a
 * size limit and names the path in a parse error. `events` hands the rows to `eventsOnMovieClock`
 * with the first frame as origin.
 */
#include "core/recording/recording_journal.h"

#include <charconv>
#include <cmath>

#include "core/common/atomic_file.h"
#include "core/recording/event_logger.h"

namespace lumivid {

namespace {

constexpr std::string_view kHeader = "lumivid-journal 1";
// A journal holds about 60 rows a second; this is hours of them.
constexpr std::uintmax_t kJournalLimitBytes = 512ull * 1024 * 1024;

// `to_chars` writes the shortest form that reads back to the same double. An infinite or NaN value
// is written as text that `numbers` later rejects, so its line is skipped.
void put(std::string& line, double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    line += ' ';
    if (error == std::errc()) line.append(buffer, end);
}

std::string record(std::string_view kind, std::initializer_list<double> values) {
    std::string line(kind);
    for (const double value : values) put(line, value);
    return line;
}

// The numbers of one line after its kind; none when any field is not a finite number or
// their count is not `count`.
std::optional<std::vector<double>> numbers(std::string_view fields, std::size_t count) {
    // Each number must follow exactly one space. " 1.5 0.25 0.75" with count 3 reads as three
    // values, while a double space, trailing text or a fourth number rejects the line.
    std::vector<double> values;
    while (!fields.empty()) {
        if (fields.front() != ' ') return std::nullopt;
        fields.remove_prefix(1);
        double value = 0;
        const auto [end, error] = std::from_chars(fields.data(), fields.data() + fields.size(), value);
        if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
        values.push_back(value);
        fields.remove_prefix(static_cast<std::size_t>(end - fields.data()));
    }
    if (values.size() != count) return std::nullopt;
    return values;
}

}  // namespace

std::string RecordingJournal::header() { return std::string(kHeader); }

std::string RecordingJournal::nameRecord(std::string_view name) {
    std::string line = "name ";
    // A line break would cut the record in two.
    for (const char c : name) line += c == '\n' || c == '\r' ? ' ' : c;
    return line;
}

std::string RecordingJournal::devicesRecord(bool camera, bool microphone) {
    // Written as 1 or 0; `parse` takes any nonzero number as true.
    return record("devices", {camera ? 1.0 : 0.0, microphone ? 1.0 : 0.0});
}

std::string RecordingJournal::firstFrameRecord(double host) { return record("first", {host}); }

std::string RecordingJournal::cameraRecord(double offset) { return record("camera", {offset}); }

std::string RecordingJournal::pauseRecord(double host) { return record("pause", {host}); }

std::string RecordingJournal::resumeRecord(double host) { return record("resume", {host}); }

std::string RecordingJournal::sampleRecord(const Row& row) { return record("p", {row.at(0), row.at(1), row.at(2)}); }

std::string RecordingJournal::clickRecord(const Row& row) { return record("c", {row.at(0), row.at(1), row.at(2)}); }

Result<RecordingJournal> RecordingJournal::parse(std::string_view bytes) {
    const auto lineEnd = bytes.find('\n');
    // The header must be the whole first line, end of line included, so a file cut inside the
    // header fails.
    if (lineEnd == std::string_view::npos || bytes.substr(0, lineEnd) != kHeader) {
        return Error{ErrorDomain::lumivid, "The recording journal could not be read.", "no journal header"};
    }
    bytes.remove_prefix(lineEnd + 1);
    RecordingJournal journal;
    // Only lines with their end of line: the last one may have been cut short.
    for (auto end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n')) {
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        // `rest` keeps its leading space, which `numbers` requires.
        const auto space = line.find(' ');
        const std::string_view kind = line.substr(0, space);
        const std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space);
        if (kind == "name") {
            // A later name line replaces an earlier one; everything after the first space is taken
            // as it is.
            journal.name = std::string(rest.empty() ? rest : rest.substr(1));
        } else if (kind == "p" || kind == "c") {
            if (const auto v = numbers(rest, 3)) (kind == "p" ? journal.samples : journal.clicks).push_back(*v);
        } else if (kind == "devices") {
            if (const auto v = numbers(rest, 2)) {
                journal.camera = (*v)[0] != 0;
                journal.microphone = (*v)[1] != 0;
            }
        } else if (kind == "first") {
            if (const auto v = numbers(rest, 1)) journal.firstFrameHost = (*v)[0];
        } else if (kind == "camera") {
            if (const auto v = numbers(rest, 1)) journal.cameraOffset = (*v)[0];
        } else if (kind == "pause") {
            // Replaying through `PauseClock` applies its rules: a second pause while paused, or a
            // resume with no pause open, is ignored.
            if (const auto v = numbers(rest, 1)) journal.pauses.pause((*v)[0]);
        } else if (kind == "resume") {
            if (const auto v = numbers(rest, 1)) journal.pauses.resume((*v)[0]);
        }
        // Anything else is a torn or unknown line and is passed over.
    }
    return journal;
}

Result<RecordingJournal> RecordingJournal::read(const std::filesystem::path& path) {
    const auto bytes = readWholeFile(path, kJournalLimitBytes);
    if (!bytes) return bytes.error();
    auto journal = parse(*bytes);
    // The parse error gains the path as its cause.
    if (!journal) return Error(journal.error()).because(path.string());
    return journal;
}

RecordingEvents RecordingJournal::events(double duration) const {
    // Without a first frame there is no origin to measure from, so no rows are kept.
    if (!firstFrameHost) return RecordingEvents(duration, {}, {});
    return eventsOnMovieClock(samples, clicks, *firstFrameHost, duration, pauses);
}

}  // namespace lumivid
