#include "core/model/event_rows.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace lumivid {
namespace {

using Lists = std::vector<std::vector<double>>;

// Rows are kept as they came, whatever their lengths and wherever a row of another length than
// the usual three first appears.
TEST(EventRows, KeepsEveryRowWithItsLength) {
    const struct {
        const char* name;
        Lists rows;
    } cases[] = {
        {"none", {}},
        {"well-formed", {{0, 0.5, 0.5}, {0.016, 0.51, 0.5}}},
        {"short and empty rows first", {{2.0}, {}, {1, 2, 3}}},
        {"a long row after well-formed ones", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10}, {11, 12, 13}}},
        {"a short row last", {{1, 2, 3}, {4, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventRows rows;
        for (const auto& row : c.rows) rows.push_back(row);
        ASSERT_EQ(rows.size(), c.rows.size());
        EXPECT_EQ(rows.empty(), c.rows.empty());
        std::size_t i = 0;
        for (const EventRows::Row row : rows) {
            EXPECT_EQ(Lists::value_type(row.begin(), row.end()), c.rows[i]) << "row " << i;
            ++i;
        }
        EXPECT_EQ(rows, EventRows(c.rows));
    }
}

// The same numbers split into rows differently are different rows.
TEST(EventRows, RowsWithTheSameNumbersSplitDifferentlyDiffer) {
    const struct {
        Lists a;
        Lists b;
    } cases[] = {
        {{{1, 2}, {3}}, {{1}, {2, 3}}},
        {{{1, 2, 3}}, {{1, 2, 3}, {}}},
        {{{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3, 4, 5, 6}}},
    };
    for (const auto& c : cases) {
        EXPECT_NE(EventRows(c.a), EventRows(c.b)) << EventRows(c.a) << " against " << EventRows(c.b);
    }
}

// Rows differing in a number, in their count or in how they are split have different
// fingerprints; equal rows built apart have the same.
TEST(EventRowsFingerprint, FollowsTheRows) {
    const struct {
        const char* name;
        Lists a;
        Lists b;
        bool same;
    } cases[] = {
        {"equal rows", {{0, 0.5, 0.5}, {1, 0.25, 0.75}}, {{0, 0.5, 0.5}, {1, 0.25, 0.75}}, true},
        {"no rows", {}, {}, true},
        {"one number apart", {{0, 0.5, 0.5}, {1, 0.25, 0.75}}, {{0, 0.5, 0.5}, {1, 0.25, 0.7500001}}, false},
        {"a row more", {{0, 0.5, 0.5}}, {{0, 0.5, 0.5}, {1, 0.5, 0.5}}, false},
        {"a row against none", {{0, 0, 0}}, {}, false},
        {"split differently", {{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3, 4, 5, 6}}, false},
        {"an empty row more", {{1, 2, 3}}, {{1, 2, 3}, {}}, false},
        {"zero and minus zero", {{0, 0, 0}}, {{0, 0, -0.0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EventRows(c.a).fingerprint() == EventRows(c.b).fingerprint(), c.same);
    }
}

TEST(EventRowsFingerprint, IsWorkedOutOnceForRowsAndTheirCopies) {
    const EventRows rows{{0, 0.5, 0.5}, {1, 0.25, 0.75}, {2, 0.5, 0.25}};
    const EventRows copy = rows;
    EXPECT_EQ(rows.fingerprintWorkings(), 0) << "worked out only when asked";
    const RowsFingerprint first = rows.fingerprint();
    EXPECT_EQ(copy.fingerprint(), first);
    EXPECT_EQ(rows.fingerprint(), first);
    EventRows assigned;
    assigned = copy;
    EXPECT_EQ(assigned.fingerprint(), first);
    EXPECT_EQ(rows.fingerprintWorkings(), 1);
    EXPECT_EQ(assigned.fingerprintWorkings(), 1);
}

// Threads asking at once for a log nobody asked yet: one works it out, all get it.
TEST(EventRowsFingerprint, ThreadsAskingTogetherWorkItOutOnce) {
    const auto log = [] {
        EventRows rows;
        for (int i = 0; i < 5000; ++i) rows.push_back({i / 60.0, (i % 97) / 97.0, (i % 89) / 89.0});
        return rows;
    };
    const RowsFingerprint expected = log().fingerprint();
    const EventRows shared = log();
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<RowsFingerprint> seen(kThreads);
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n) {
        threads.emplace_back([&, n] {
            // Half read the rows, half a copy of them taken on their own thread.
            const EventRows mine = n % 2 ? shared : EventRows();
            start.arrive_and_wait();
            seen[static_cast<std::size_t>(n)] = (n % 2 ? mine : shared).fingerprint();
        });
    }
    for (auto& thread : threads) thread.join();
    for (const RowsFingerprint& fingerprint : seen) EXPECT_EQ(fingerprint, expected);
    EXPECT_EQ(shared.fingerprintWorkings(), 1);
}

// A change to rows whose fingerprint is known, or shared with copies, gives them a new one; the
// copies keep theirs.
TEST(EventRowsFingerprint, AChangeIsNotHiddenByAnOldFingerprint) {
    const struct {
        const char* name;
        void (*change)(EventRows&);
    } cases[] = {
        {"a row added", [](EventRows& rows) { rows.push_back({3, 0.5, 0.5}); }},
        {"cleared", [](EventRows& rows) { rows.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EventRows before{{0, 0.5, 0.5}, {1, 0.25, 0.75}};
        const RowsFingerprint old = before.fingerprint();
        for (const bool askedFirst : {true, false}) {
            EventRows changed = before;
            if (askedFirst) {
                EXPECT_EQ(changed.fingerprint(), old);
            }
            c.change(changed);
            EventRows fresh;
            for (const EventRows::Row row : changed) fresh.push_back(row);
            EXPECT_EQ(changed.fingerprint(), fresh.fingerprint());
            EXPECT_NE(changed.fingerprint(), old);
            EXPECT_EQ(before.fingerprint(), old);
        }
        EXPECT_EQ(before.fingerprintWorkings(), 1);
    }
}

}  // namespace
}  // namespace lumivid
