/*
 * Tests a gate that limits how many jobs hold a turn at once: take() returns an optional Turn,
 * which is empty when the stop predicate ends the wait, and dropping the Turn gives the turn back.
 * The first test runs one job thread against a turn the test holds, using waiting() to see that
 * the job is blocked. The second runs many jobs and records the most holders seen at once.
 */
#include "core/media/decode_gate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "support/wait_until.h"

namespace lumivid {
namespace {

// One job asks for a turn while the test holds one or not, and is stopped before it asks, while
// it waits, or not at all.
TEST(DecodeGateTest, AJobWaitsForTheTurnAndLeavesWhenStopped) {
    enum class Then { nothing, giveBack, stop };
    const struct {
        const char* name;
        bool heldByTest;
        bool stoppedBefore;
        Then then;
        bool jobGetsTurn;
    } cases[] = {
        {"a free gate", false, false, Then::nothing, true},
        {"stopped before asking", false, true, Then::nothing, false},
        {"held, then given back", true, false, Then::giveBack, true},
        {"held, stopped while waiting", true, false, Then::stop, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeGate gate(1);
        std::optional<DecodeGate::Turn> held;
        // With one turn and the test holding it, the job's take() cannot succeed until the turn is
        // given back or the stop is seen.
        if (c.heldByTest) held = gate.take();
        std::atomic<bool> stop{c.stoppedBefore};
        std::atomic<bool> answered{false};
        std::optional<DecodeGate::Turn> got;
        std::thread job([&] {
            got = gate.take([&stop] { return stop.load(); });
            answered = true;
        });
        if (c.heldByTest) {
            // Acting only once the job counts as waiting makes the give-back or the stop land
            // during the wait, not before the job asks.
            ASSERT_TRUE(test::waitUntil([&gate] { return gate.waiting() == 1; }));
            // Waiting, not holding: never two holders.
            EXPECT_EQ(gate.holders(), 1);
            EXPECT_FALSE(answered.load());
            if (c.then == Then::giveBack) held.reset();
            if (c.then == Then::stop) stop = true;
        }
        job.join();
        EXPECT_EQ(got.has_value(), c.jobGetsTurn);
        EXPECT_EQ(gate.waiting(), 0);
        // Each live optional Turn counts as one holder, so in the stop case the test's own turn is
        // still counted.
        EXPECT_EQ(gate.holders(), (held ? 1 : 0) + (got ? 1 : 0));
        got.reset();
        held.reset();
        EXPECT_EQ(gate.holders(), 0);
    }
}

// Many jobs at once, each taking and giving back turns: never more holders than turns.
TEST(DecodeGateTest, ManyJobsNeverHoldMoreThanTheTurns) {
    const struct {
        int turns;
        int jobs;
    } cases[] = {{1, 6}, {2, 6}};
    constexpr int kTurnsEach = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.turns << " turns, " << c.jobs << " jobs");
        DecodeGate gate(c.turns);
        std::atomic<int> holding{0};
        std::atomic<int> most{0};
        std::vector<std::thread> jobs;
        for (int j = 0; j < c.jobs; ++j) {
            jobs.emplace_back([&] {
                for (int n = 0; n < kTurnsEach; ++n) {
                    auto turn = gate.take();
                    ASSERT_TRUE(turn.has_value());
                    // Counted after take() and uncounted before the Turn is destroyed at the end
                    // of the iteration, so holding never overstates the real holders.
                    const int now = ++holding;
                    int seen = most.load();
                    // Raises most to now unless another job already stored a larger value; a
                    // failed exchange reloads seen and tries again.
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    std::this_thread::yield();
                    --holding;
                }
            });
        }
        for (std::thread& job : jobs) job.join();
        EXPECT_LE(most.load(), c.turns);
        EXPECT_GE(most.load(), 1);
        EXPECT_EQ(gate.holders(), 0);
    }
}

}  // namespace
}  // namespace lumivid
