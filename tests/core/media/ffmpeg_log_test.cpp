/*
 * Checks that installFfmpegLogging sends av_log output to Qt's message handler under the
 * lumivid.media category. LogCapture installs that routing, sets filter rules and swaps in
 * capture(), which appends each message to the vector that the global lines points at. The tests
 * call av_log and then read what was captured.
 */
#include "core/media/ffmpeg_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QLoggingCategory>
#include <QString>

extern "C" {
#include <libavutil/log.h>
}

namespace lumivid {
namespace {

struct Line {
    QtMsgType type;
    std::string category;
    std::string text;
};

// These are globals because a Qt message handler is a plain function with no context pointer; the
// mutex serialises appends made from several threads.
std::mutex linesMutex;
std::vector<Line>* lines = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::lock_guard lock(linesMutex);
    // Messages that arrive while no LogCapture lives are dropped, and a null category is stored as
    // an empty string.
    if (lines != nullptr) lines->push_back({type, context.category ? context.category : "", text.toStdString()});
}

// Catches what reaches Qt's message handler while it lives, under `rules`.
class LogCapture {
public:
    explicit LogCapture(const char* rules) {
        installFfmpegLogging();
        QLoggingCategory::setFilterRules(QString::fromUtf8(rules));
        // The target is set before the handler goes in and is cleared only after the previous
        // handler is back, so capture() never writes into a destroyed vector.
        lines = &captured;
        previous_ = qInstallMessageHandler(capture);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        lines = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    std::vector<Line> captured;

private:
    QtMessageHandler previous_ = nullptr;
};

TEST(FfmpegLog, EachLevelLandsInTheMediaCategory) {
    const struct {
        int level;
        QtMsgType type;
    } cases[] = {
        {AV_LOG_FATAL, QtCriticalMsg}, {AV_LOG_ERROR, QtCriticalMsg}, {AV_LOG_WARNING, QtWarningMsg},
        {AV_LOG_INFO, QtInfoMsg},      {AV_LOG_VERBOSE, QtDebugMsg},  {AV_LOG_DEBUG, QtDebugMsg},
    };
    for (const auto& c : cases) {
        LogCapture log("lumivid.media=true");
        // The trailing newline ends the line, so each call gives one message, and the captured
        // text comes without the newline.
        av_log(nullptr, c.level, "level %d said %s\n", c.level, "this");
        ASSERT_EQ(log.captured.size(), 1u) << c.level;
        EXPECT_EQ(log.captured[0].type, c.type) << c.level;
        EXPECT_EQ(log.captured[0].category, "lumivid.media");
        EXPECT_EQ(log.captured[0].text, "level " + std::to_string(c.level) + " said this");
    }
}

TEST(FfmpegLog, WarningsShowByDefaultAndInformationDoesNot) {
    LogCapture log("");
    av_log(nullptr, AV_LOG_INFO, "encoder statistics\n");
    av_log(nullptr, AV_LOG_DEBUG, "a detail\n");
    av_log(nullptr, AV_LOG_TRACE, "a packet\n");
    av_log(nullptr, AV_LOG_WARNING, "a damaged frame\n");
    ASSERT_EQ(log.captured.size(), 1u);
    EXPECT_EQ(log.captured[0].text, "a damaged frame");
}

TEST(FfmpegLog, RulesSilenceItLikeAnyCategory) {
    LogCapture log("lumivid.media.warning=false\nlumivid.media.critical=false");
    av_log(nullptr, AV_LOG_ERROR, "a broken stream\n");
    EXPECT_TRUE(log.captured.empty());
}

TEST(FfmpegLog, PiecesOfALineMakeOneLineWithItsContext) {
    // A context the way FFmpeg's own objects start: a pointer to their class.
    static const AVClass kClass = [] {
        AVClass c{};
        c.class_name = "fake-decoder";
        c.item_name = av_default_item_name;
        c.version = LIBAVUTIL_VERSION_INT;
        return c;
    }();
    struct {
        // The AVClass pointer is the first member, which is the layout av_log expects a context to
        // have.
        const AVClass* avClass = &kClass;
    } context;
    LogCapture log("");
    av_log(&context, AV_LOG_WARNING, "missing %d ", 3);
    av_log(&context, AV_LOG_WARNING, "reference frames");
    EXPECT_TRUE(log.captured.empty()) << "nothing before the line ends";
    // This piece's newline flushes all three pieces as a single message.
    av_log(&context, AV_LOG_ERROR, ", giving up\n");
    ASSERT_EQ(log.captured.size(), 1u);
    // The worst level among the pieces counts.
    EXPECT_EQ(log.captured[0].type, QtCriticalMsg);
    EXPECT_NE(log.captured[0].text.find("[fake-decoder @ "), std::string::npos) << log.captured[0].text;
    EXPECT_NE(log.captured[0].text.find("missing 3 reference frames, giving up"), std::string::npos)
        << log.captured[0].text;
}

TEST(FfmpegLog, ThreadsKeepTheirOwnLinesWhole) {
    LogCapture log("");
    constexpr int kThreads = 4;
    constexpr int kLines = 50;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i) {
                    av_log(nullptr, AV_LOG_WARNING, "thread %d ", t);
                    av_log(nullptr, AV_LOG_WARNING, "line %d\n", i);
                }
            });
        }
    }
    ASSERT_EQ(log.captured.size(), static_cast<std::size_t>(kThreads * kLines));
    // Holds the next expected index for each thread, so one thread's lines must arrive in order; a
    // failed sscanf means pieces from two threads were mixed in one line.
    std::vector<int> next(kThreads, 0);
    for (const Line& line : log.captured) {
        int thread = -1;
        int index = -1;
        ASSERT_EQ(std::sscanf(line.text.c_str(), "thread %d line %d", &thread, &index), 2) << line.text;
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        EXPECT_EQ(index, next[static_cast<std::size_t>(thread)]++) << line.text;
    }
}

}  // namespace
}  // namespace lumivid
