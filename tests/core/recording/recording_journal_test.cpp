/*
 * Tests for RecordingJournal, the line-by-line file an EventLogger writes through a JournalWriter
 * while recording. The writer is created with the header and a name record and is then handed over
 * with keepJournal. After that, the logger's rows, pauses, device flags, first frame and camera
 * offset reach the file. read and parse turn the file back into a journal, and events rebuilds
 * from it what finish would have returned.
 */
#include "core/recording/recording_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "core/recording/event_logger.h"
#include "core/recording/journal_writer.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

using test::TempDir;

const QRectF kJournalArea(0, 0, 1000, 500);

// The host clock of a recording, moved by hand.
struct HandClock {
    // The time sits in a shared atomic, so copies of the clock lambda given to the writer see each
    // set without a data race.
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(100.0);
    HostClock clock() const {
        return [now = now] { return now->load(); };
    }
    void set(double t) const { now->store(t); }
};

// A logger keeping its journal in `folder`, started at the clock's time, and its writer.
struct Journalling {
    std::unique_ptr<EventLogger> logger = std::make_unique<EventLogger>();
    // Points at the writer the logger owns after keepJournal; it stays null if create fails, which
    // is checked before the writer is used.
    JournalWriter* writer = nullptr;

    Journalling(const TempDir& folder, const HandClock& clock, const std::string& name) {
        logger->start(kJournalArea);
        auto made = JournalWriter::create(RecordingJournal::pathIn(folder.path()),
                                          RecordingJournal::header() + '\n' + RecordingJournal::nameRecord(name),
                                          clock.clock());
        EXPECT_TRUE(made.ok());
        if (!made) return;
        writer = made->get();
        logger->keepJournal(std::move(made).value());
    }
};

TEST(RecordingJournal, GivesBackWhatTheNormalStopWouldHaveMade) {
    TempDir folder;
    HandClock clock;
    Journalling journalling(folder, clock, "Recording Mar 5, 14:07");
    EventLogger* logger = journalling.logger.get();
    logger->devices(true, false);
    PauseClock pauses;
    // Host moments: frames from 100.05 on, a pause from 101 to 103, the camera 0.25 s late.
    struct Step {
        double host;
        QPointF position;
        std::optional<EventLogger::Button> press;
    };
    const Step steps[] = {
        {100.0, {0, 0}, std::nullopt},
        {100.5, {500, 250}, EventLogger::Button::left},
        {100.8, {250, 125}, std::nullopt},
        {101.5, {100, 100}, EventLogger::Button::left},  // paused
        {103.5, {750, 375}, EventLogger::Button::right},
        {104.0, {1000, 500}, EventLogger::Button::other},
    };
    logger->firstFrame(100.05);
    logger->cameraStarted(0.25);
    for (const Step& step : steps) {
        clock.set(step.host);
        // The pause goes to both this PauseClock and the logger at the first step past 101, so the
        // journal's gaps can be compared with the ones passed to finish; the press at 101.5 lands
        // inside that gap.
        if (step.host > 101 && !pauses.isPaused() && step.host < 103) {
            pauses.pause(101);
            logger->pause(101);
        }
        if (step.host > 103 && pauses.isPaused()) {
            pauses.resume(103);
            logger->resume(103);
        }
        if (step.press) {
            logger->press(step.host, step.position, *step.press);
        } else {
            logger->sample(step.host, step.position);
        }
    }
    logger->closeJournal();

    const auto journal = RecordingJournal::read(RecordingJournal::pathIn(folder.path()));
    ASSERT_TRUE(journal.ok()) << journal.error().describe();
    EXPECT_EQ(journal->name, "Recording Mar 5, 14:07");
    EXPECT_TRUE(journal->camera);
    EXPECT_FALSE(journal->microphone);
    EXPECT_EQ(journal->firstFrameHost, 100.05);
    EXPECT_EQ(journal->cameraOffset, 0.25);
    EXPECT_EQ(journal->pauses, pauses);
    EXPECT_EQ(journal->samples, logger->samples());
    EXPECT_EQ(journal->clicks, logger->clicks());
    const double duration = 2.2;
    const RecordingEvents rebuilt = journal->events(duration);
    // The origin is 100.05, the same first frame time the journal recorded, so both paths place
    // rows on the same clock.
    const RecordingEvents stopped = logger->finish(100.05, duration, pauses);
    EXPECT_EQ(rebuilt.cursor, stopped.cursor);
    EXPECT_EQ(rebuilt.clicks, stopped.clicks);
    EXPECT_EQ(rebuilt.clicks.size(), 2u) << "the click in the pause is dropped, as at a normal stop";
}

TEST(RecordingJournal, ACutAnywhereKeepsEveryWholeRecordBeforeIt) {
    std::string bytes = RecordingJournal::header() + '\n' + RecordingJournal::nameRecord("Demo") + '\n';
    const std::size_t afterName = bytes.size();
    std::vector<std::size_t> lineEnds;
    for (int i = 0; i < 4; ++i) {
        bytes += RecordingJournal::sampleRecord({100.0 + i * 0.125, 0.1 * i, 0.3333333333333333}) + '\n';
        lineEnds.push_back(bytes.size());
    }
    bytes += RecordingJournal::firstFrameRecord(100.0625) + '\n';
    lineEnds.push_back(bytes.size());
    // Every prefix from just after the name is parsed. A record counts only once its line break is
    // included, so the first frame appears only when the whole text, final break included, is
    // there.
    for (std::size_t cut = afterName; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const auto journal = RecordingJournal::parse(std::string_view(bytes).substr(0, cut));
        ASSERT_TRUE(journal.ok());
        EXPECT_EQ(journal->name, "Demo");
        const auto whole = static_cast<std::size_t>(
            std::count_if(lineEnds.begin(), lineEnds.end() - 1, [&](std::size_t end) { return end <= cut; }));
        EXPECT_EQ(journal->samples.size(), whole);
        EXPECT_EQ(journal->firstFrameHost.has_value(), cut == bytes.size());
    }
}

TEST(RecordingJournal, PassesOverLinesThatDoNotRead) {
    const std::string table[] = {
        "p 1 2", "p 1 2 3 4", "p 1 x 3", "p 1 nan 3", "first", "c 1  2 3", std::string("\0\0\0\0", 4), "whatever 1"};
    for (const std::string& line : table) {
        SCOPED_TRACE(line);
        const std::string bytes = RecordingJournal::header() + "\np 1 0.5 0.5\n" + line + "\nc 2 0.25 0.75\n";
        const auto journal = RecordingJournal::parse(bytes);
        ASSERT_TRUE(journal.ok());
        EXPECT_EQ(journal->samples, (std::vector<RecordingJournal::Row>{{1, 0.5, 0.5}}));
        EXPECT_EQ(journal->clicks, (std::vector<RecordingJournal::Row>{{2, 0.25, 0.75}}));
        EXPECT_FALSE(journal->firstFrameHost.has_value());
    }
    EXPECT_FALSE(RecordingJournal::parse("lumivid-journal").ok()) << "a header cut short is no journal";
    EXPECT_FALSE(RecordingJournal::parse("{\"version\":1}\n").ok());
}

TEST(RecordingJournal, RowsReachTheDiskASecondApartAndMomentsAtOnce) {
    TempDir folder;
    HandClock clock;
    Journalling journalling(folder, clock, "Demo");
    EventLogger* logger = journalling.logger.get();
    ASSERT_NE(journalling.writer, nullptr);
    const auto onDisk = [&] {
        // Waits for what was handed to the writing thread, never for the time to pass.
        journalling.writer->waitWritten();
        const auto journal = RecordingJournal::read(RecordingJournal::pathIn(folder.path()));
        return journal ? *journal : RecordingJournal{};
    };
    struct Step {
        double clock;
        bool sample;      // a pointer row at that moment, else only the controller's tick
        bool firstFrame;  // the first frame arrives at that moment
        std::size_t rowsOnDisk;
        bool firstOnDisk;
    };
    // The row logged at 101.5 is written at once. The row at 102.5 goes out one second after that
    // write, and the row at 102.96 waits until 103.5, one second later again; 102.49 is 0.99 s
    // after 101.5 and writes nothing.
    const Step table[] = {
        // A second after the first row, the rows go together; the first frame goes at once,
        // and the rows waiting with it.
        {100.1, true, false, 0, false},  {100.9, true, false, 0, false},  {100.95, false, true, 2, true},
        {101.09, false, false, 2, true}, {101.5, true, false, 3, true},   {102.49, false, false, 3, true},
        {102.5, true, false, 4, true},   {102.96, true, false, 4, true},  {103.5, false, false, 5, true},
    };
    for (const Step& step : table) {
        SCOPED_TRACE(step.clock);
        clock.set(step.clock);
        if (step.sample) logger->sample(step.clock, {10, 10});
        if (step.firstFrame) logger->firstFrame(step.clock);
        // tick runs at every step, as the controller's would, so rows that are due are written
        // even when nothing new was logged.
        logger->tick();
        const RecordingJournal journal = onDisk();
        EXPECT_EQ(journal.samples.size(), step.rowsOnDisk);
        EXPECT_EQ(journal.firstFrameHost.has_value(), step.firstOnDisk);
    }
}

}  // namespace
}  // namespace lumivid
