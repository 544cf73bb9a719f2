/*
 * Pins how RhythmStrip::build groups SignalSample values into runs of activity and places them on
 * a day strip, and how RhythmStrip::today first keeps only the samples of now's local date. A run
 * ends at a gap of 300 s or at a sample idle for 300 s, and a lone sample lasts 90 s. Run minutes
 * are elapsed time truncated to whole minutes, while start and end hours are local clock hours and
 * the strip positions are fractions of the day's span. The summaries are checked against
 * hand-built runs, and the clock-change cases fix behaviour on days of 23 or 25 hours.
 */
#include "Signals/RhythmStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Support/LocalCalendar.h"
#include "support/FixedClock.h"
#include "support/TestEnvironment.h"

namespace quillfen {
namespace {

using test::januaryLocal;
using test::ScopedTimeZone;

// localHour is taken from the zone in force when the sample is made, so each test opens its
// ScopedTimeZone first. The default 10 s of idle stays well under the idle break.
SignalSample sample(TimePoint at, std::int64_t switches = 0, double idle = 10) {
    SignalSample s;
    s.timestamp = at;
    s.appSwitchesLastHour = switches;
    s.secondsSinceLastInput = idle;
    s.localHour = LocalCalendar::localHour(at);
    return s;
}

// Samples at 9:00, 9:01:30, 9:03 and 9:10 form two runs. The 90 s gaps join, while the 420 s gap
// before 9:10 is at least 300 s and splits. The first run ends at 9.05 hours with 3 minutes and a
// switch mean of (40 + 50 + 60) / 3 = 50. On the default 6–24 strip it starts at (9 − 6) / 18 =
// 3/18. The lone 9:10 sample gets 90 s, which truncates to 1 minute.
TEST(RhythmStrip, WorkedExampleGivesTwoRuns) {
    ScopedTimeZone tz(test::kBerlin);
    auto strip = RhythmStrip::build({sample(januaryLocal(9, 0), 40), sample(januaryLocal(9, 1, 30), 50),
                                     sample(januaryLocal(9, 3), 60), sample(januaryLocal(9, 10), 20)});

    ASSERT_EQ(strip.runs.size(), 2u);
    const auto& first = strip.runs[0];
    EXPECT_DOUBLE_EQ(first.startHour, 9.0);
    EXPECT_DOUBLE_EQ(first.endHour, 9.05);
    EXPECT_EQ(first.minutes, 3);
    EXPECT_EQ(first.switchesPerHour, 50);
    EXPECT_DOUBLE_EQ(first.start, 3.0 / 18.0);
    EXPECT_DOUBLE_EQ(first.end, 3.05 / 18.0);
    EXPECT_FALSE(first.late);

    const auto& second = strip.runs[1];
    EXPECT_DOUBLE_EQ(second.startHour, 9.0 + 10.0 / 60.0);
    EXPECT_DOUBLE_EQ(second.endHour, 9.0 + 10.0 / 60.0 + 90.0 / 3600.0);
    EXPECT_EQ(second.minutes, 1);
    EXPECT_EQ(second.switchesPerHour, 20);
    EXPECT_FALSE(second.late);

    EXPECT_EQ(strip.dayStartHour, 6);
    EXPECT_EQ(strip.dayEndHour, 24);
}

// With no samples there are no runs, and every summary is zero or false.
TEST(RhythmStrip, NoSamplesGiveAnEmptyDay) {
    auto strip = RhythmStrip::build({});
    EXPECT_TRUE(strip.runs.empty());
    EXPECT_EQ(strip.longestRunMinutes(), 0);
    EXPECT_EQ(strip.activeMinutes(), 0);
    EXPECT_EQ(strip.peakSwitchesPerHour(), 0);
    EXPECT_EQ(strip.strainedRunCount(), 0);
    EXPECT_FALSE(strip.hasLateWork());
}

struct Split {
    std::string name;
    // Each sample pairs its offset in seconds after 10:00 with its idle seconds.
    std::vector<std::pair<int, double>> samples;  // seconds after 10:00, idle seconds
    std::vector<std::int64_t> runMinutes;
};

class RhythmStripSplit : public testing::TestWithParam<Split> {};

// Samples carry no switches, so only times and idle decide where runs end.
TEST_P(RhythmStripSplit, EndsRunsAtTheBreakGap) {
    ScopedTimeZone tz(test::kBerlin);
    std::vector<SignalSample> samples;
    for (auto [offset, idle] : GetParam().samples)
        samples.push_back(sample(januaryLocal(10, 0, offset), 0, idle));
    auto strip = RhythmStrip::build(samples);
    std::vector<std::int64_t> minutes;
    for (const auto& run : strip.runs)
        minutes.push_back(run.minutes);
    EXPECT_EQ(minutes, GetParam().runMinutes);
}

// A lone sample lasts 90 s, which is 1 minute. A gap of 300 s splits, while 299 joins into 0–389
// s, or 4 minutes. A second sample idle for 300 s starts a new run, and 299 does not. Idle on the
// first sample does not stop it from making a run, and two samples at the same time count as one.
INSTANTIATE_TEST_SUITE_P(Gaps, RhythmStripSplit,
                         testing::Values(Split{"OneSampleLastsTheExpectedGap", {{0, 10}}, {1}},
                                         Split{"GapOf300Splits", {{0, 10}, {300, 10}}, {1, 1}},
                                         Split{"GapOf299Joins", {{0, 10}, {299, 10}}, {4}},
                                         Split{"IdleOf300SplitsAfter60Seconds", {{0, 10}, {60, 300}}, {1, 1}},
                                         Split{"IdleOf299Joins", {{0, 10}, {60, 299}}, {1}},
                                         Split{"IdleFirstSampleStillMakesARun", {{0, 900}, {60, 10}}, {1}},
                                         Split{"EqualTimesCountAsOneSample", {{0, 10}, {0, 10}}, {1}}),
                         [](const auto& info) { return info.param.name; });

TEST(RhythmStrip, WholeMinuteRunsComeOutExact) {
    ScopedTimeZone tz(test::kBerlin);
    // 06:00 to 06:03 as fractional hours is 2.9999… minutes: the one the mirror showed short.
    EXPECT_EQ(RhythmStrip::build({sample(januaryLocal(6, 0)), sample(januaryLocal(6, 1)),
                                  sample(januaryLocal(6, 2)), sample(januaryLocal(6, 3))})
                  .runs.at(0)
                  .minutes,
              3);

    // A huge break gap joins any two samples into one run, so only the length arithmetic is under
    // test.
    RhythmStrip::Options wide;
    wide.breakGapSeconds = 1e9;  // two samples make the run, however far apart
    int wrong = 0;
    // Start minutes step by 13 across the day at four second offsets, and each length from 1 to 60
    // minutes must come out exact.
    for (int startMinute = 0; startMinute < 24 * 60; startMinute += 13) {
        for (int startSecond : {0, 1, 29, 59}) {
            const TimePoint start = januaryLocal(0, startMinute, startSecond);
            for (int length = 1; length <= 60; ++length) {
                const TimePoint end = start + std::chrono::minutes(length);
                // Runs that reach into the next local day are skipped, since a run across midnight
                // is held at its start hour.
                if (LocalCalendar::dayKey(end) != LocalCalendar::dayKey(start)) continue;
                auto run = RhythmStrip::build({sample(start), sample(end)}, wide).runs.at(0);
                if (run.minutes != length) ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);

    // A run one second short of a whole minute still truncates.
    EXPECT_EQ(
        RhythmStrip::build({sample(januaryLocal(6, 0)), sample(januaryLocal(6, 2, 59))}).runs.at(0).minutes,
        2);
    // 06:00:30 to 06:03:29 is 2 min 59 s, so even with a wide gap the run truncates to 2.
    EXPECT_EQ(RhythmStrip::build({sample(januaryLocal(6, 0, 30)), sample(januaryLocal(6, 3, 29))}, wide)
                  .runs.at(0)
                  .minutes,
              2);
}

// A run is late when it ends at or after 21:00; ending at 20:59:59 is not late.
TEST(RhythmStrip, LateWorkStartsAt21) {
    ScopedTimeZone tz(test::kBerlin);
    auto endingAt = [](TimePoint end) {
        return RhythmStrip::build(
            {sample(end - std::chrono::minutes(2)), sample(end - std::chrono::minutes(1)), sample(end)});
    };
    EXPECT_TRUE(endingAt(januaryLocal(21, 0, 0)).hasLateWork());
    EXPECT_FALSE(endingAt(januaryLocal(20, 59, 59)).hasLateWork());
    // A lone sample at 20:58:30 is given 90 s and so ends at 21:00:00.
    EXPECT_TRUE(RhythmStrip::build({sample(januaryLocal(20, 58, 30))}).runs.at(0).late);
}

TEST(RhythmStrip, OrderOfSamplesDoesNotMatter) {
    ScopedTimeZone tz(test::kBerlin);
    std::vector<SignalSample> samples;
    for (int i = 0; i < 12; ++i)
        samples.push_back(sample(januaryLocal(11, i * 2 + (i >= 6 ? 20 : 0)), i * 7, i == 3 ? 5 : 20));
    auto inOrder = RhythmStrip::build(samples);
    std::reverse(samples.begin(), samples.end());
    // Reversed or rotated input must give a strip equal to the sorted one, so build orders samples
    // itself.
    EXPECT_EQ(RhythmStrip::build(samples), inOrder);
    std::rotate(samples.begin(), samples.begin() + 5, samples.end());
    EXPECT_EQ(RhythmStrip::build(samples), inOrder);
    EXPECT_EQ(inOrder.runs.size(), 2u);
}

TEST(RhythmStrip, TodayKeepsOnlyTheLocalDayOfNow) {
    ScopedTimeZone tz(test::kBerlin);
    // now is 00:30 on the fixture's day, so today keeps only that local date.
    const TimePoint now = januaryLocal(0, 30);
    // The two samples built with a different fourth argument are left out. The samples at 00:00
    // and 00:10 are 600 s apart, beyond the break gap, so with 12:00 there are three runs.
    auto strip = RhythmStrip::today(
        {sample(januaryLocal(23, 59, 0, 4)), sample(januaryLocal(0, 0)), sample(januaryLocal(0, 10)),
         sample(januaryLocal(0, 0, 0, 6)), sample(januaryLocal(12, 0))},
        now);
    ASSERT_EQ(strip.runs.size(), 3u);
    EXPECT_DOUBLE_EQ(strip.runs[0].startHour, 0.0);
    EXPECT_DOUBLE_EQ(strip.runs[1].startHour, 10.0 / 60.0);
    EXPECT_DOUBLE_EQ(strip.runs[2].startHour, 12.0);
}

TEST(RhythmStrip, RunsOffTheStripKeepTheirMinutes) {
    ScopedTimeZone tz(test::kBerlin);
    // A run from 3:00 to 3:04 lies before the 6:00 strip start, so both its positions are 0.0, yet
    // it keeps its 4 minutes.
    auto early = RhythmStrip::build(
        {sample(januaryLocal(3, 0)), sample(januaryLocal(3, 2)), sample(januaryLocal(3, 4))});
    ASSERT_EQ(early.runs.size(), 1u);
    EXPECT_EQ(early.runs[0].start, 0.0);
    EXPECT_EQ(early.runs[0].end, 0.0);
    EXPECT_EQ(early.runs[0].minutes, 4);

    // With the strip's start equal to its end, a run before noon sits at 0 and one after at 1.
    RhythmStrip::Options collapsed;
    collapsed.dayStartHour = 12;
    collapsed.dayEndHour = 12;
    auto strip = RhythmStrip::build({sample(januaryLocal(9, 0)), sample(januaryLocal(13, 0))}, collapsed);
    ASSERT_EQ(strip.runs.size(), 2u);
    EXPECT_EQ(strip.runs[0].start, 0.0);
    EXPECT_EQ(strip.runs[0].end, 0.0);
    EXPECT_EQ(strip.runs[1].start, 1.0);
    EXPECT_EQ(strip.runs[1].end, 1.0);
}

TEST(RhythmStrip, ARunAcrossMidnightNeverEndsBeforeItStartsAndKeepsItsLength) {
    ScopedTimeZone tz(test::kBerlin);
    // 23:58 to 00:01 the next day is 3 minutes. The end's clock hour would fall below the start's,
    // so endHour is held equal to startHour.
    auto strip = RhythmStrip::build(
        {sample(januaryLocal(23, 58)), sample(januaryLocal(23, 59, 30)), sample(januaryLocal(0, 1, 0, 6))});
    ASSERT_EQ(strip.runs.size(), 1u);
    EXPECT_EQ(strip.runs[0].endHour, strip.runs[0].startHour);
    EXPECT_EQ(strip.runs[0].minutes, 3);
}

// Work every minute from `from` to `to`, on a night the clock changes: the run sits at its local
// clock hours and lasts the time that passed.
struct ClockChangeRun {
    // Names each parameterised case in test output through PrintTo and the name generator below.
    const char* name;
    const char* zone;
    const char* from;
    const char* to;
    std::int64_t minutes;
    double startHour;
    double endHour;
};

// Lets googletest print a case as its name.
void PrintTo(const ClockChangeRun& c, std::ostream* out) {
    *out << c.name;
}

class RhythmStripAcrossAClockChange : public testing::TestWithParam<ClockChangeRun> {};

TEST_P(RhythmStripAcrossAClockChange, CountsTheTimeThatPassed) {
    const auto& c = GetParam();
    ScopedTimeZone tz(c.zone);
    std::vector<SignalSample> samples;
    // One sample a minute from from to to, inclusive, stepping in elapsed time across the clock
    // change.
    for (TimePoint t = test::at(c.from); t <= test::at(c.to); t += std::chrono::minutes(1))
        samples.push_back(sample(t));
    // today uses from as now, so the strip covers from's local date.
    const auto strip = RhythmStrip::today(samples, test::at(c.from));
    ASSERT_EQ(strip.runs.size(), 1u);
    EXPECT_EQ(strip.runs[0].minutes, c.minutes);
    EXPECT_EQ(strip.longestRunMinutes(), c.minutes);
    EXPECT_EQ(strip.activeMinutes(), c.minutes);
    EXPECT_NEAR(strip.runs[0].startHour, c.startHour, 1e-9);
    EXPECT_NEAR(strip.runs[0].endHour, c.endHour, 1e-9);
}

// Berlin in March, 01:30+01 to 03:30+02 is 60 elapsed minutes read as clock hours 1.5 to 3.5.
// Berlin in October, 02:55+02 to 02:05+01 is 10 minutes whose end reads earlier on the clock, so
// endHour is held at the start's 2 + 55/60. 01:00+02 to 03:00+01 spans 180 minutes over the
// repeated hour.
INSTANTIATE_TEST_SUITE_P(
    Nights, RhythmStripAcrossAClockChange,
    testing::Values(ClockChangeRun{"BerlinAnHourOverTheSkippedHour", "Europe/Berlin",
                                   "2026-03-29T01:30:00+01:00", "2026-03-29T03:30:00+02:00", 60, 1.5, 3.5},
                    ClockChangeRun{"BerlinFiveMinutesAcrossTwo", "Europe/Berlin", "2026-03-29T01:58:00+01:00",
                                   "2026-03-29T03:03:00+02:00", 5, 1 + 58 / 60.0, 3 + 3 / 60.0},
                    ClockChangeRun{"BerlinTenMinutesEndingEarlierOnTheClock", "Europe/Berlin",
                                   "2026-10-25T02:55:00+02:00", "2026-10-25T02:05:00+01:00", 10,
                                   2 + 55 / 60.0, 2 + 55 / 60.0},
                    ClockChangeRun{"BerlinThreeHoursOverTheRepeatedHour", "Europe/Berlin",
                                   "2026-10-25T01:00:00+02:00", "2026-10-25T03:00:00+01:00", 180, 1, 3},
                    ClockChangeRun{"NewYorkAnHourOverTheSkippedHour", "America/New_York",
                                   "2026-03-08T01:30:00-05:00", "2026-03-08T03:30:00-04:00", 60, 1.5, 3.5},
                    ClockChangeRun{"NewYorkEightyMinutesOverTheRepeatedHour", "America/New_York",
                                   "2026-11-01T00:50:00-04:00", "2026-11-01T01:10:00-05:00", 80, 50 / 60.0,
                                   1 + 10 / 60.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Work every minute of a day the clock changes, and a minute either side: the day holds all its
// own minutes, the repeated hour's twice and the skipped hour's none, each counted once.
TEST(RhythmStrip, TakesEveryMinuteOfADayOf23Or25HoursOnce) {
    const struct {
        const char* zone;
        int year, month, day;
        std::int64_t hours;
    } days[] = {{"Europe/Berlin", 2026, 3, 29, 23},
                {"Europe/Berlin", 2026, 10, 25, 25},
                {"America/New_York", 2026, 3, 8, 23},
                {"America/New_York", 2026, 11, 1, 25}};
    // Samples run from 23:59 the day before to the next midnight. today at noon keeps the day's
    // own samples, whose last is at 23:59 local. The run therefore lasts the day's length less one
    // minute, 1379 or 1499 minutes, ending at clock hour 23 + 59/60.
    for (const auto& d : days) {
        ScopedTimeZone tz(d.zone);
        const TimePoint start = LocalCalendar::fromLocal(d.year, d.month, d.day);
        const TimePoint end = LocalCalendar::fromLocal(d.year, d.month, d.day + 1);
        SCOPED_TRACE(LocalCalendar::dayKey(start) + " " + d.zone);
        std::vector<SignalSample> samples;
        for (TimePoint t = start - std::chrono::minutes(1); t <= end; t += std::chrono::minutes(1))
            samples.push_back(sample(t));
        const auto strip = RhythmStrip::today(samples, start + std::chrono::hours(12));
        ASSERT_EQ(strip.runs.size(), 1u);
        EXPECT_EQ(strip.activeMinutes(), d.hours * 60 - 1);
        EXPECT_EQ(strip.runs[0].startHour, 0);
        EXPECT_NEAR(strip.runs[0].endHour, 23 + 59 / 60.0, 1e-9);
    }
}

TEST(RhythmStrip, SummarisesItsRuns) {
    ScopedTimeZone tz(test::kBerlin);
    // Four runs form, because the two 61 samples are 10 minutes apart. Only runs averaging above
    // 60 switches count as strained here, which gives 2, and the peak is 61. The two lone samples
    // last 1 minute each, and 14:00 to 14:02 lasts 2.
    auto strip = RhythmStrip::build({
        sample(januaryLocal(9, 0), 60), sample(januaryLocal(9, 2), 60),
        sample(januaryLocal(9, 4), 60),                                     // 4 min at 60: not strained
        sample(januaryLocal(11, 0), 61), sample(januaryLocal(11, 10), 61),  // two lone samples at 61
        sample(januaryLocal(14, 0), 1), sample(januaryLocal(14, 1), 1),
        sample(januaryLocal(14, 2), 2),  // mean 4/3 truncates to 1
    });
    ASSERT_EQ(strip.runs.size(), 4u);
    EXPECT_EQ(strip.strainedRunCount(), 2);
    EXPECT_EQ(strip.peakSwitchesPerHour(), 61);
    EXPECT_EQ(strip.runs[3].switchesPerHour, 1);
    EXPECT_EQ(strip.longestRunMinutes(), 4);
    EXPECT_EQ(strip.activeMinutes(), 4 + 1 + 1 + 2);
    EXPECT_FALSE(strip.hasLateWork());
}

// The mean of three samples at the largest int64 must come out as that value itself, which a plain
// int64 sum of the three would exceed.
TEST(RhythmStrip, HugeSwitchCountsDoNotOverflowTheMean) {
    ScopedTimeZone tz(test::kBerlin);
    const auto most = std::numeric_limits<std::int64_t>::max();
    auto strip = RhythmStrip::build({sample(januaryLocal(9, 0), most), sample(januaryLocal(9, 1), most),
                                     sample(januaryLocal(9, 2), most)});
    EXPECT_EQ(strip.runs.at(0).switchesPerHour, most);
}

}  // namespace
}  // namespace quillfen
