/*
 * Checks a count of nudges fired per local day, kept as JSON through a FileLogStore and read back
 * by each new NudgeBudget. The fixture fixes Berlin as the zone, a temporary file, and a settable
 * clock at 14:03 UTC on 5 January 2026. The tests cover the date key, reopening, unreadable files
 * set aside on the first fire, and rollover at local midnight, including days of 23 and 25 hours.
 * They also cover a date that goes back, which keeps the later day unless the date falls further
 * back than any two zones differ, and counting in memory when writes fail.
 */
#include "Decision/NudgeBudget.h"

#include <gtest/gtest.h>

#include "Log/FileLogStore.h"
#include "Support/LocalCalendar.h"
#include "support/FixedClock.h"
#include "support/TestEnvironment.h"

namespace quillfen {
namespace {

using test::at;

class NudgeBudgetTest : public ::testing::Test {
protected:
    // Each call builds a fresh budget over the same file and clock, so a test can reopen the file
    // to see what was persisted.
    std::unique_ptr<NudgeBudget> open() {
        return std::make_unique<NudgeBudget>(std::make_shared<FileLogStore>(file), clock);
    }

    // Declared first, so the Berlin zone is in place before any other member is made.
    test::ScopedTimeZone tz{"Europe/Berlin"};
    test::TempDir dir;
    std::filesystem::path file = dir.path() / "nudge-budget.json";
    test::FixedClock clock{at("2026-01-05T14:03:00Z")};
};

// 14:03Z is 15:03 on 5 January in Berlin, giving "2026-1-5"; 23:30Z on 31 December is 00:30 on 1
// January there, giving "2027-1-1".
TEST_F(NudgeBudgetTest, DayKeyJoinsLocalDateNumbersWithoutPadding) {
    EXPECT_EQ(NudgeBudget::dayKeyOf(at("2026-01-05T14:03:00Z")), "2026-1-5");
    EXPECT_EQ(NudgeBudget::dayKeyOf(at("2026-12-31T12:00:00Z")), "2026-12-31");
    EXPECT_EQ(NudgeBudget::dayKeyOf(at("2026-12-31T23:30:00Z")), "2027-1-1") << "local day in Berlin";
}

TEST_F(NudgeBudgetTest, ContinuesTodaysCountAndResetsAnotherDays) {
    test::writeFile(file, R"({"dayKey":"2026-1-5","count":2})");
    EXPECT_EQ(open()->firedToday(), 2);
    // The same-day file is read without being rewritten, so its key order stays as written.
    EXPECT_EQ(test::readFile(file), R"({"dayKey":"2026-1-5","count":2})") << "same day: nothing rewritten";

    clock.set(at("2026-01-06T09:00:00Z"));
    EXPECT_EQ(open()->firedToday(), 0);
    // The next day resets the count and rewrites the file, with count written before dayKey.
    EXPECT_EQ(test::readFile(file), R"({"count":0,"dayKey":"2026-1-6"})");
}

TEST_F(NudgeBudgetTest, NoOrUnreadableFileIsAFreshDayWrittenOnlyByTheFirstFireThatKeepsItAside) {
    // No file, a JSON array, cut-off JSON, and an object without a count.
    const char* contents[] = {nullptr, "[1,2]", R"({"dayKey":"2026-1-5","cou)", R"({"dayKey":"2026-1-5"})"};
    for (const char* text : contents) {
        std::filesystem::remove(file);
        // Clears the copies set aside by the previous round, so that the check below sees only
        // this round's copy.
        test::removeCopiesKeptAside(file);
        if (text) test::writeFile(file, text);
        auto budget = open();
        EXPECT_EQ(budget->firedToday(), 0);
        // Opening alone leaves the file as it was, or absent.
        EXPECT_EQ(std::filesystem::exists(file), text != nullptr);
        if (text) {
            EXPECT_EQ(test::readFile(file), text);
        }
        budget->recordFire();
        // The first fire writes count 1 and sets the old text aside, or nothing when there was no
        // file.
        EXPECT_EQ(test::readFile(file), R"({"count":1,"dayKey":"2026-1-5"})");
        EXPECT_EQ(test::contentsKeptAside(file),
                  text ? std::vector<std::string>{text} : std::vector<std::string>{});
    }
}

TEST_F(NudgeBudgetTest, RollsAtLocalMidnightAndNotBackWhenTheClockGoesBack) {
    // Berlin is UTC+1 in January.
    clock.set(at("2026-01-05T22:59:00Z"));  // 23:59 in Berlin
    auto budget = open();
    budget->recordFire();
    EXPECT_EQ(budget->firedToday(), 1);

    clock.set(at("2026-01-05T23:01:00Z"));  // 00:01 on the 6th
    EXPECT_EQ(budget->firedToday(), 0);
    EXPECT_EQ(test::readFile(file), R"({"count":0,"dayKey":"2026-1-6"})");
    budget->recordFire();

    clock.set(at("2026-01-05T22:59:30Z"));
    // Going back 30 s before midnight keeps the key 2026-1-6 and its count of 1.
    EXPECT_EQ(budget->firedToday(), 1) << "the later day stays, and the earlier count is not restored";
    EXPECT_EQ(test::readFile(file), R"({"count":1,"dayKey":"2026-1-6"})");
}

// Those days have 23 and 25 hours: each is one day of the budget, from its local midnight to the
// next, holding a fire in each of its hours.
TEST_F(NudgeBudgetTest, CountsADayTheClockChangesFromItsMidnightToTheNext) {
    const struct {
        const char* zone;
        int year, month, day;
        std::int64_t hours;
        const char* next;
    } days[] = {{"Europe/Berlin", 2026, 3, 29, 23, "2026-3-30"},
                {"Europe/Berlin", 2026, 10, 25, 25, "2026-10-26"},
                {"America/New_York", 2026, 3, 8, 23, "2026-3-9"},
                {"America/New_York", 2026, 11, 1, 25, "2026-11-2"}};
    for (const auto& d : days) {
        test::ScopedTimeZone zone(d.zone);
        std::filesystem::remove(file);
        const TimePoint start = LocalCalendar::fromLocal(d.year, d.month, d.day);
        const TimePoint end = LocalCalendar::fromLocal(d.year, d.month, d.day + 1);
        SCOPED_TRACE(LocalCalendar::dayKey(start) + " " + d.zone);
        // The fire a second before midnight lands on the previous day, so the day under test
        // begins by rolling to 0.
        clock.set(start - std::chrono::seconds(1));
        auto budget = open();
        budget->recordFire();
        // One fire per hour from local midnight to the next: 23 fires on the spring day and 25 on
        // the autumn day.
        for (TimePoint t = start; t < end; t += std::chrono::hours(1)) {
            clock.set(t);
            budget->recordFire();
        }
        clock.set(end - std::chrono::seconds(1));
        EXPECT_EQ(budget->firedToday(), d.hours);
        clock.set(end);
        // Reaching the next midnight rolls the count to 0 under the following key, which is
        // written to the file.
        EXPECT_EQ(budget->firedToday(), 0);
        EXPECT_EQ(test::readFile(file), std::string(R"({"count":0,"dayKey":")") + d.next + "\"}");
    }
}

// Tokyo is a day ahead of Los Angeles: flying there shows the day before again, and the nudges
// given on the day counted were given. Only a date further back than any two zones lie apart (the
// clock itself was wrong) starts the count again.
TEST_F(NudgeBudgetTest, ADateThatGoesBackKeepsTheDayCountedUntilALaterDate) {
    test::ScopedTimeZone tokyo("Asia/Tokyo");
    // Tokyo is UTC+9, so 03:00Z is noon on the 6th.
    clock.set(at("2026-01-06T03:00:00Z"));  // noon on the 6th in Tokyo
    auto budget = open();
    budget->recordFire();
    budget->recordFire();
    {
        test::ScopedTimeZone losAngeles("America/Los_Angeles");  // 19:00 on the 5th
        EXPECT_EQ(budget->firedToday(), 2);
        // A new budget reading the 2026-1-6 file on the 5th also keeps the count of 2.
        EXPECT_EQ(open()->firedToday(), 2) << "started again on the earlier date";
        budget->recordFire();
        EXPECT_EQ(test::readFile(file), R"({"count":3,"dayKey":"2026-1-6"})");
        // Los Angeles is UTC-8: 09:00Z is 01:00 on the 6th, matching the key, so the count stays
        // 3.
        clock.set(at("2026-01-06T09:00:00Z"));  // 01:00 on the 6th there
        EXPECT_EQ(budget->firedToday(), 3);
        // 08:00Z on the 7th is midnight of the 7th in Los Angeles, a later day, so the count
        // resets.
        clock.set(at("2026-01-07T08:00:00Z"));  // midnight of the 7th there
        EXPECT_EQ(budget->firedToday(), 0);
    }
    {
        test::ScopedTimeZone farthestAhead("Pacific/Kiritimati");  // UTC+14: 00:30 on the 8th
        clock.set(at("2026-01-07T10:30:00Z"));
        budget->recordFire();
        // Under UTC-12 the clock reads 22:30 on the 6th, two dates behind the 8th just recorded,
        // yet within the zones' span, so the count of 1 stays.
        test::ScopedTimeZone farthestBehind("Etc/GMT+12");  // UTC-12: 22:30 on the 6th
        EXPECT_EQ(budget->firedToday(), 1);
    }
    // Back in Tokyo, 12:00Z is 21:00 on the 4th, four days back, so the count restarts under
    // 2026-1-4.
    clock.set(at("2026-01-04T12:00:00Z"));
    EXPECT_EQ(budget->firedToday(), 0);
    EXPECT_EQ(test::readFile(file), R"({"count":0,"dayKey":"2026-1-4"})");
}

TEST_F(NudgeBudgetTest, AFireOnANewDayCountsOneUnderTheNewKey) {
    auto budget = open();
    budget->recordFire();
    budget->recordFire();
    // 86400 s moves the clock to 14:03Z on the 6th; the fire there counts 1 under the new key.
    clock.advance(86400);
    budget->recordFire();
    EXPECT_EQ(budget->firedToday(), 1);
    EXPECT_EQ(test::readFile(file), R"({"count":1,"dayKey":"2026-1-6"})");
}

TEST_F(NudgeBudgetTest, KeepsCountingInMemoryWhenWritesFail) {
    test::writeFile(dir.path() / "plain-file", "");
    // The parent path is a plain file, so no write can create the JSON beneath it; the count must
    // still reach 2 in memory.
    NudgeBudget budget(std::make_shared<FileLogStore>(dir.path() / "plain-file" / "nudge-budget.json"),
                       clock);
    budget.recordFire();
    budget.recordFire();
    EXPECT_EQ(budget.firedToday(), 2);
}

}  // namespace
}  // namespace quillfen
