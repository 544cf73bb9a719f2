#include "AppController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

#include "Log/FileLogStore.h"
#include "Log/SignalLog.h"
#include "Support/LocalCalendar.h"
#include "support/QtTestSupport.h"
#include "support/ShellHarness.h"

namespace quillfen {
namespace {

// A person with no coding agent: a home without ~/.claude/projects or ~/.codex/sessions, whose
// signal log holds an hour and a half at the keyboard, a sample a minute from 12:00 to 13:30 UTC
// (13:00 to 14:30 in Berlin); the clock stands at 14:30 UTC, where each tick adds a sample of its own.
struct NoAgentHome {
    test::ScopedTimeZone tz{test::kBerlin};
    test::Harness h;
    // The readings are made on workers.
    std::atomic<int> bodyReads{0};

    NoAgentHome() {
        h.clock.set(test::at("2026-01-05T14:30:00Z"));
        SignalLog log(
            FileLogStore::in(FileLogStore::logDirectory(), "signal-log.json", FileLogStore::kSignalLogBytes),
            7, h.clock);
        const TimePoint first = test::at("2026-01-05T12:00:00Z");
        for (int minute = 0; minute <= 90; ++minute) {
            SignalSample sample;
            sample.timestamp = first + std::chrono::minutes(minute);
            sample.continuousActiveSeconds = minute * 60.0;
            sample.localHour = LocalCalendar::localHour(sample.timestamp);
            log.append(sample);
        }
        h.core.readClaudeBody = [this](TimePoint now, int days) {
            ++bodyReads;
            return RealCore::readClaudeBody(now, days);
        };
        h.start(test::kDeveloper);
    }
    AppController& c() { return *h.controller; }
    const MirrorModel& mirror() { return h.controller->mirrorModel(); }
    std::optional<double> firstRunHour() {
        const auto& runs = mirror().today().runs;
        return runs.empty() ? std::nullopt : std::optional<double>(runs.front().startHour);
    }
    // What an earlier publication left, so that the next one shows itself.
    void forgetTheDay() {
        h.controller->mirrorModel().setToday(RhythmStrip{});
        h.controller->mirrorModel().setLongestRunMin(0);
    }
};

// Today's strip and its counts come from the signal log, which every person has: they are
// published at start, when the rhythm window opens and at each refresh without any agent's log,
// while the facts only such a log could give say that none was found.
TEST(AppControllerBody, WithoutACodingAgentTheMirrorShowsTheSignalLogsDayAtEachPublication) {
    NoAgentHome s;
    struct Moment {
        const char* what;
        std::function<void(NoAgentHome&)> bring;
    };
    const Moment moments[] = {
        {"the start", nullptr},
        {"the rhythm window opening", [](NoAgentHome& s) { s.c().openInspectWindow(false); }},
        {"the window's refresh", [](NoAgentHome& s) { s.c().inspectModel().onRefresh(); }},
        {"the body's timer", [](NoAgentHome& s) { s.h.motion.advance(300); }},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.what);
        ASSERT_TRUE(s.h.settle());
        if (moment.bring) {
            s.forgetTheDay();
            moment.bring(s);
        }
        EXPECT_TRUE(test::spinUntil([&] { return s.mirror().longestRunMin() == 90; }))
            << s.mirror().longestRunMin();
        ASSERT_TRUE(s.h.settle());
        EXPECT_EQ(s.firstRunHour(), 13.0);
        EXPECT_EQ(s.mirror().today().runs.front().minutes, 90);
        EXPECT_EQ(s.c().inspectModel().atScreenFact(), InspectFacts::kNoAgentLog);
        EXPECT_EQ(s.c().inspectModel().thisWeekFact(), InspectFacts::kNoAgentLog);
        EXPECT_EQ(s.mirror().reflectionLine(), "") << "the agent's reflection stays as it was";
    }
}

// A move to another zone redraws the day at the next tick, as the samples follow it, without
// waiting for the agent's logs to be read again; a window shown again shows the day it is too.
// Tokyo's day is later, Brisbane's has begun since (only the ticks' samples, at 00:30, are on it),
// New York's is the date before.
TEST(AppControllerBody, AChangeOfZoneMovesTheMirrorsDayAtTheNextTickOrWindow) {
    NoAgentHome s;
    ASSERT_TRUE(s.h.settle());
    s.c().openInspectWindow(false);
    ASSERT_TRUE(s.h.settle());
    ASSERT_EQ(s.firstRunHour(), 13.0);
    struct Move {
        const char* zone;
        bool byTick;
        double firstRunHour;
        bool holdsTheLog;
    };
    const Move moves[] = {
        {"JST-9", true, 21.0, true},
        {"AEST-10", true, 0.5, false},
        {"EST5EDT,M3.2.0,M11.1.0", true, 7.0, true},
        {"JST-9", false, 21.0, true},
        {test::kBerlin, false, 13.0, true},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(std::string(move.zone) + (move.byTick ? " by a tick" : " by a window shown again"));
        test::ScopedTimeZone zone(move.zone);
        const int reads = s.bodyReads.load();
        if (move.byTick) {
            s.h.motion.advance(60);
        } else {
            EXPECT_NE(s.c().openInspectWindow(false), WindowSlotAction::create);
        }
        // At once, before any reading of the agent's logs could have come back.
        EXPECT_EQ(s.firstRunHour(), move.firstRunHour);
        EXPECT_EQ(s.mirror().longestRunMin() == 90, move.holdsTheLog) << s.mirror().longestRunMin();
        ASSERT_TRUE(s.h.settle());
        EXPECT_EQ(s.bodyReads, reads + 1) << "the agent's logs are cut into the new zone's days";
    }
}

}  // namespace
}  // namespace quillfen
