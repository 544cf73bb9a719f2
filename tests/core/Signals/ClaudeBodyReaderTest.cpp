/*
 * Pins down how ClaudeBodyReader::read turns Claude Code and Codex JSONL logs under a temporary
 * home into a ClaudeBody of per-day figures, and how ClaudeBody and AgentSummary turn those
 * figures into week marks and a summary. Almost every test builds a Week, writes logs with a
 * chosen modification time, then reads with the Week's now and a window of days. Local times must
 * be made while the intended zone is in force, so several tests open their own ScopedTimeZone
 * before building cases. The expectations cover source detection, text matching of timestamps and
 * user markers, day splitting by the local calendar, runs, afternoon figures, read limits and the
 * final summary.
 */
#include "Signals/ClaudeBodyReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "Signals/Fingerprint.h"
#include "Support/Iso8601.h"
#include "Support/LocalCalendar.h"
#include <sstream>
#include "support/BenchCorpora.h"
#include "support/FileTimes.h"
#include "support/FixedClock.h"
#include "support/TestEnvironment.h"

namespace quillfen {
namespace {

using LocalCalendar::fromLocal;
using test::januaryLocal;
using test::writeFileModified;

// A user turn or an agent line the way Claude Code writes them; only the time and the user
// patterns matter to the reader.
std::string turn(TimePoint t) {
    // The "type":"user" key makes this line a user turn, and the timestamp comes from
    // Iso8601::format; the closing newline separates lines when several are concatenated into one
    // log.
    return R"({"parentUuid":null,"type":"user","message":{"role":"user","content":"please"},"timestamp":")" +
           Iso8601::format(t) + "\"}\n";
}
// Carries a timestamp but no user marker, so it counts as activity for the day, its runs and its
// project, but never as a user turn.
std::string agent(TimePoint t) {
    return R"({"type":"assistant","message":{"role":"assistant","content":"done"},"timestamp":")" +
           Iso8601::format(t) + "\"}\n";
}

// A temporary home in Berlin at 18:00 on Monday 5 January 2026.
struct Week {
    // Members initialise in declaration order, so the Berlin zone is already in force when now is
    // computed below, and now is 18:00 Berlin time rather than in the machine's zone.
    test::TestHome home;
    test::ScopedTimeZone tz{"Europe/Berlin"};
    TimePoint now = januaryLocal(18);

    std::filesystem::path projects() const { return home.path() / ".claude/projects"; }
    std::filesystem::path codex() const { return home.path() / ".codex/sessions"; }
    // The modification time is set to now so that the file always falls inside the read window;
    // tests needing an older file call writeFileModified themselves.
    void log(const std::string& project, const std::string& text, const std::string& file = "s.jsonl") {
        writeFileModified(projects() / project / file, text, now);
    }
    // Reads from the real home set up by TestHome; days is the window length, and 7 gives today
    // plus six earlier days.
    ClaudeBody read(int days = 7) const { return ClaudeBodyReader::read(now, days); }
    ClaudeDay today() const { return read().today; }
};

// An agent source counts as available when a project subfolder or the Codex sessions folder
// exists, even with no events; a bare projects folder does not count. A log nine days old makes
// the source available but adds no events. Every case has no events, so no days are listed and
// today stays empty.
TEST(ClaudeBodyReader, TellsWhetherAnAgentSourceIsPresentWhenThereAreNoEvents) {
    struct Case {
        const char* name;
        std::function<void(Week&)> setUp;
        bool available;
    };
    const std::vector<Case> cases = {
        {"no folders at all", [](Week&) {}, false},
        {"an empty project folder", [](Week& w) { std::filesystem::create_directories(w.projects() / "p"); },
         true},
        {"an empty Codex folder", [](Week& w) { std::filesystem::create_directories(w.codex()); }, true},
        {"an empty projects folder", [](Week& w) { std::filesystem::create_directories(w.projects()); },
         false},
        {"only an old log",
         [](Week& w) {
             writeFileModified(w.projects() / "p/s.jsonl", turn(w.now), w.now - std::chrono::hours(24 * 9));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Week w;
        c.setUp(w);
        ClaudeBody body = w.read();
        EXPECT_EQ(body.available, c.available);
        EXPECT_TRUE(body.days.empty());
        EXPECT_EQ(body.today, ClaudeDay::empty(0));
        EXPECT_EQ(body.daysObserved, 0);
    }
    // A default-constructed body has the same empty today, already flagged as today, so callers
    // can read today without checking available.
    EXPECT_EQ(ClaudeBody{}.today, ClaudeDay::empty(0));
    EXPECT_TRUE(ClaudeBody{}.today.isToday);
}

// A single agent line from yesterday at 10:30:45 yields seven entries indexed by days ago, with
// only index 1 observed. firstHour is 10.5 rather than 10.5125, so the seconds are dropped and
// whole minutes are kept. The agent line still counts its project but adds no user turns.
TEST(ClaudeBodyReader, GivesOneEntryPerDayTodayFirstWithOnlyTheEventsDayObserved) {
    Week w;
    w.log("app", agent(fromLocal(2026, 1, 4, 10, 30, 45)));
    ClaudeBody body = w.read();
    EXPECT_TRUE(body.available);
    ASSERT_EQ(body.days.size(), 7u);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(body.days[k].daysAgo, k);
        EXPECT_EQ(body.days[k].isToday, k == 0);
        EXPECT_EQ(body.days[k].observed, k == 1);
    }
    // Today stays the empty day even though the week has data, and daysObserved counts only the
    // one observed day.
    EXPECT_EQ(body.today, ClaudeDay::empty(0));
    EXPECT_EQ(body.daysObserved, 1);
    EXPECT_EQ(body.days[1].firstHour, 10.5);
    EXPECT_EQ(body.days[1].lastTimestamp, fromLocal(2026, 1, 4, 10, 30, 45));
    EXPECT_EQ(body.days[1].userTurns, 0);
    EXPECT_EQ(body.days[1].distinctProjects, 1);
}

// The timestamp is found by text, not by parsing. The key must be followed directly by a colon and
// a quote, and the value needs a Z or an offset, with or without fractional seconds. 10:00+01:00
// is the same instant as 09:00Z, so it lands in the same day. A missing closing quote, a
// capitalised key or a year far outside the window gives no turn. The last line is not JSON but
// still counts.
TEST(ClaudeBodyReader, MatchesOnlyTheExactTimestampFormAndBothTimeForms) {
    const std::vector<std::pair<std::string, int>> lines = {
        {R"({"type":"user","timestamp":"2026-01-05T09:00:00.123Z"})", 1},
        {R"({"type":"user","timestamp":"2026-01-05T09:00:00Z"})", 1},
        {R"({"type":"user","timestamp":"2026-01-05T10:00:00+01:00"})", 1},
        {R"({"type":"user","timestamp": "2026-01-05T09:00:00Z"})", 0},
        {R"({"type":"user","timestamp":"2026-01-05T09:00:00"})", 0},
        {R"({"type":"user","timestamp":"2026-01-05T09:00:00Z)", 0},
        {R"({"type":"user","Timestamp":"2026-01-05T09:00:00Z"})", 0},
        {R"({"type":"user","timestamp":"9999-01-05T09:00:00Z"})", 0},
        {R"(not json at all "timestamp":"2026-01-05T09:00:00Z" but matched as text "type":"user")", 1},
    };
    // Each line gets a fresh Week, so earlier cases leave no files behind.
    for (const auto& [line, turns] : lines) {
        SCOPED_TRACE(line);
        Week w;
        w.log("p", line + "\n");
        EXPECT_EQ(w.today().userTurns, turns);
    }
}

// Either key before `":"user"` makes a turn, wherever it stands; other keys, other spellings and
// a marker cut by the line's start do not.
TEST(ClaudeBodyReader, FindsTheUserMarkerAfterEitherKeyAnywhereInTheLine) {
    const std::string ts = R"("timestamp":"2026-01-05T09:00:00Z")";
    // The marker must be exactly "type" or "role", opening quote included, directly followed by
    // :"user" and a closing quote. "xtype" fails because no quote stands before the type in it.
    // "userType" fails because its T is capital, so the third line counts only through its final
    // "type". A space after the colon or "users" fails. A marker that starts at the line's first
    // character with its opening quote cut off fails, while a whole "role" key at the start
    // counts.
    const std::vector<std::pair<std::string, int>> lines = {
        {"{" + ts + R"(,"type":"user"})", 1},
        {"{" + ts + R"(,"message":{"role":"user"}})", 1},
        {"{" + ts + R"(,"kind":"user","userType":"user","type":"user"})", 1},
        {"{" + ts + R"(,"xtype":"user","xrole":"user","Type":"user"})", 0},
        {"{" + ts + R"(,"type": "user","role":"users"})", 0},
        {R"(type":"user",)" + ts, 0},
        {R"(":"user" )" + ts, 0},
        {R"("role":"user")" + ts, 1},
    };
    // Each line gets a fresh Week, so earlier cases leave no files behind.
    for (const auto& [line, turns] : lines) {
        SCOPED_TRACE(line);
        Week w;
        w.log("p", line + "\n");
        EXPECT_EQ(w.today().userTurns, turns);
    }
}

// Project a holds a type turn at 9:00, a role turn at 9:02, an agent line at 9:03 and a
// capitalised "User" at 9:04 that is not a turn. Project b holds a turn at 9:01 and an agent line
// at 9:05. The agent line in b at 9:05 adds no switch, so switches are counted between user turns
// only.
TEST(ClaudeBodyReader, CountsUserTurnsByEitherPatternAndSwitchesBetweenTheirProjects) {
    Week w;
    w.log("a", turn(januaryLocal(9, 0)) + R"({"role":"user","timestamp":")" +
                   Iso8601::format(januaryLocal(9, 2)) + "\"}\n" + agent(januaryLocal(9, 3)) +
                   R"({"type":"User","timestamp":")" + Iso8601::format(januaryLocal(9, 4)) + "\"}\n");
    w.log("b", turn(januaryLocal(9, 1)) + agent(januaryLocal(9, 5)));
    ClaudeDay day = w.today();
    EXPECT_EQ(day.userTurns, 3);
    EXPECT_EQ(day.switches, 2);  // a, b, a
    EXPECT_EQ(day.distinctProjects, 2);
}

// A gap of 1200 s keeps the two events in one 20-minute run, while 1201 s leaves two lone events
// and a longest run of 0. A single event alone also gives a run of 0 minutes.
TEST(ClaudeBodyReader, ContinuesARunAcrossAGapOfExactly1200Seconds) {
    const std::vector<std::tuple<int, int>> gaps = {{1200, 20}, {1201, 0}};
    for (const auto& [gap, run] : gaps) {
        SCOPED_TRACE(gap);
        Week w;
        w.log("p", agent(januaryLocal(9)) + turn(addSeconds(januaryLocal(9), gap)));
        EXPECT_EQ(w.today().longestRunMin, run);
    }
    Week w;
    w.log("p", agent(januaryLocal(9)));
    EXPECT_EQ(w.today().longestRunMin, 0);
}

// Only events from 12:00 up to before 17:00 count toward the afternoon span. 11:00 is dropped, and
// 12:00 to 16:59:59 gives 299 because 4 h 59 min 59 s truncates to whole minutes. With 17:00
// dropped, 12:00 stands alone and the span is 0. A span of 59 is not a long afternoon, while 120
// is.
TEST(ClaudeBodyReader, MeasuresTheAfternoonFromNoonUntilJustBeforeFive) {
    test::ScopedTimeZone tz("Europe/Berlin");  // the cases' local times are made before each Week
    struct Case {
        std::vector<TimePoint> times;
        int span;
        bool longAfternoon;
    };
    const std::vector<Case> cases = {
        {{januaryLocal(12, 0), januaryLocal(12, 59)}, 59, false},
        {{januaryLocal(12, 0), januaryLocal(14, 0)}, 120, true},
        {{januaryLocal(11, 0), januaryLocal(12, 0), januaryLocal(16, 59, 59)}, 299, true},
        {{januaryLocal(12, 0), januaryLocal(17, 0)}, 0, false},
        {{januaryLocal(9, 0), januaryLocal(17, 30)}, 0, false},
    };
    for (const auto& c : cases) {
        Week w;
        std::string text;
        for (TimePoint t : c.times)
            text += agent(t);
        w.log("p", text);
        ClaudeDay day = w.today();
        EXPECT_EQ(day.afternoonSpanMin, c.span);
        EXPECT_EQ(day.longAfternoon, c.longAfternoon);
    }
}

// An afternoon is fragmented with three projects over a full hour or with four switches; 59
// minutes for three projects or only three switches is not enough.
TEST(ClaudeBodyReader, FlagsAFragmentedAfternoonByProjectsOrSwitches) {
    test::ScopedTimeZone tz("Europe/Berlin");  // the cases' local times are made before each Week
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, TimePoint>> turns;
        bool fragmented;
    };
    const std::vector<Case> cases = {
        {"three projects over an hour",
         {{"a", januaryLocal(12)}, {"b", januaryLocal(12, 30)}, {"c", januaryLocal(13)}},
         true},
        {"three projects over 59 minutes",
         {{"a", januaryLocal(12)}, {"b", januaryLocal(12, 30)}, {"c", januaryLocal(12, 59)}},
         false},
        {"four switches between two projects",
         {{"a", januaryLocal(12)},
          {"b", januaryLocal(12, 10)},
          {"a", januaryLocal(12, 20)},
          {"b", januaryLocal(12, 30)},
          {"a", januaryLocal(13)}},
         true},
        {"three switches between two projects",
         {{"a", januaryLocal(12)},
          {"b", januaryLocal(12, 10)},
          {"a", januaryLocal(12, 20)},
          {"b", januaryLocal(13)}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Week w;
        // Turns are grouped by project so that each project's turns go into one log file, in the
        // order they were listed.
        std::map<std::string, std::string> logs;
        for (const auto& [project, t] : c.turns)
            logs[project] += turn(t);
        for (const auto& [project, text] : logs)
            w.log(project, text);
        EXPECT_EQ(w.today().fragmentedAfternoon, c.fragmented);
        // Only today holds events, so the week's count of fragmented afternoons is exactly today's
        // flag.
        EXPECT_EQ(w.read().fragmentedAfternoonsThisWeek, c.fragmented ? 1 : 0);
    }
}

TEST(ClaudeBodyReader, ReadsAttentionAndLoadFromTurnsProjectsAndRuns) {
    test::ScopedTimeZone tz("Europe/Berlin");  // the cases' local times are made before each Week
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, TimePoint>> turns;
        AttentionState attention;
        Load load;
    };
    // Makes count turns in one project, starting at 08:00 and stepSeconds apart; 900 s steps stay
    // under the 1200 s run gap, so each series is one run.
    auto series = [](const std::string& project, int count, int stepSeconds) {
        std::vector<std::pair<std::string, TimePoint>> out;
        for (int i = 0; i < count; ++i)
            out.push_back({project, addSeconds(januaryLocal(8), i * stepSeconds)});
        return out;
    };
    using Turns = std::vector<std::pair<std::string, TimePoint>>;
    // Takes a by value so it can append b and return the joined list without touching the caller's
    // list.
    auto join = [](Turns a, const Turns& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Three turns in three projects within two minutes count as idle, four turns in two projects
    // as fragmented, and one project as focused. For load, 11 turns 900 s apart make a 150-minute
    // run and count as high, while 149 minutes and 45 minutes count as medium. A 30-minute run of
    // four turns counts as low. Forty turns, built from two bursts over the same twenty seconds,
    // count as high, and twelve turns as medium.
    const std::vector<Case> cases = {
        {"three turns in three projects",
         {{"a", januaryLocal(9)}, {"b", januaryLocal(9, 1)}, {"c", januaryLocal(9, 2)}},
         AttentionState::idle,
         Load::low},
        {"four turns in one project within an hour", series("a", 4, 600), AttentionState::focused, Load::low},
        {"four turns in two projects", join(series("a", 3, 60), series("b", 1, 60)),
         AttentionState::fragmented, Load::low},
        {"forty short-spaced turns in bursts", join(series("a", 20, 1), series("a", 20, 1)),
         AttentionState::focused, Load::high},
        {"a 150-minute run", series("a", 11, 900), AttentionState::focused, Load::high},
        {"a 149-minute run", join(series("a", 10, 900), Turns{{"a", addSeconds(januaryLocal(8), 149 * 60)}}),
         AttentionState::focused, Load::medium},
        {"a 45-minute run", series("a", 4, 900), AttentionState::focused, Load::medium},
        {"twelve turns", join(series("a", 6, 1), series("a", 6, 2)), AttentionState::focused, Load::medium},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Week w;
        std::map<std::string, std::string> logs;
        for (const auto& [project, t] : c.turns)
            logs[project] += turn(t);
        for (const auto& [project, text] : logs)
            w.log(project, text);
        ClaudeDay day = w.today();
        EXPECT_EQ(day.attention, c.attention);
        EXPECT_EQ(day.load, c.load);
    }
}

TEST(ClaudeBodyReader, SplitsDaysByTheLocalCalendarAcrossAClockChange) {
    // Summer time begins on 29 March 2026 at 02:00 in Berlin: that day has 23 hours.
    Week w;
    // Moving now after construction makes read measure days back from 10:00 on 30 March Berlin
    // time.
    w.now = fromLocal(2026, 3, 30, 10);
    w.log("p", agent(fromLocal(2026, 3, 28, 23, 30)) + agent(fromLocal(2026, 3, 29, 0, 30)) +
                   agent(fromLocal(2026, 3, 30, 0, 0)) + agent(fromLocal(2026, 3, 30, 11, 0)));
    // With three days requested, the entries are 30, 29 and 28 March. The event at 00:00 on the
    // 30th gives firstHour 0.0 on the day after the 23-hour one.
    ClaudeBody body = w.read(3);
    ASSERT_EQ(body.days.size(), 3u);
    EXPECT_EQ(body.days[0].lastTimestamp,
              fromLocal(2026, 3, 30, 11, 0));  // a future event still counts today
    EXPECT_EQ(body.days[0].firstHour, 0.0);
    EXPECT_EQ(body.days[1].lastTimestamp, fromLocal(2026, 3, 29, 0, 30));
    EXPECT_EQ(body.days[2].lastTimestamp, fromLocal(2026, 3, 28, 23, 30));
}

// Each of the seven days is its local date, from its midnight to the next, however long it is, and
// a run across the change lasts the time that passed.
TEST(ClaudeBodyReader, KeepsTheLocalDatesAndTheirFiguresInAWeekTheClockChanges) {
    // Each change day D is tried in both zones and both directions, with now at noon two days
    // later. Events fall at 23:30 the day before, every ten minutes for three elapsed hours from
    // 00:30 on D, then at 23:50 on D and 00:10 the day after. Because the loop adds elapsed hours,
    // the run on D is always 180 minutes, whatever its clock readings.
    const struct {
        const char* zone;
        int year, month, day;
    } changes[] = {{"Europe/Berlin", 2026, 3, 29},
                   {"Europe/Berlin", 2026, 10, 25},
                   {"America/New_York", 2026, 3, 8},
                   {"America/New_York", 2026, 11, 1}};
    for (const auto& c : changes) {
        Week w;
        // Declared after the Week so that this zone, not the Week's Berlin, is the one in force
        // while the local times below are made and read.
        test::ScopedTimeZone tz(c.zone);
        const auto local = [&](int dayAfter, int hour, int minute) {
            return fromLocal(c.year, c.month, c.day + dayAfter, hour, minute);
        };
        SCOPED_TRACE(LocalCalendar::dayKey(local(0, 12, 0)) + " " + c.zone);
        w.now = local(2, 12, 0);
        std::string text = agent(local(-1, 23, 30));
        for (TimePoint t = local(0, 0, 30); t <= local(0, 0, 30) + std::chrono::hours(3);
             t += std::chrono::minutes(10))
            text += agent(t);
        text += agent(local(0, 23, 50)) + agent(local(1, 0, 10));
        w.log("p", text);
        const ClaudeBody body = w.read();
        ASSERT_EQ(body.days.size(), 7u);
        std::vector<bool> observed;
        for (const auto& day : body.days)
            observed.push_back(day.observed);
        // Index 0 is D+2, index 1 is D+1, index 2 is D and index 3 is the day before D; nothing
        // earlier has events.
        EXPECT_EQ(observed, (std::vector<bool>{false, true, true, true, false, false, false}));
        EXPECT_EQ(body.days[1].firstHour, 10 / 60.0);
        EXPECT_EQ(body.days[2].firstHour, 0.5);
        EXPECT_EQ(body.days[2].lastTimestamp, local(0, 23, 50));
        EXPECT_EQ(body.days[2].longestRunMin, 180);
        EXPECT_EQ(body.days[3].lastTimestamp, local(-1, 23, 30));
    }
}

TEST(ClaudeBodyReader, LeavesOutEventsBeforeTheOldestDayAndAfterToday) {
    Week w;
    // The window reaches back 8 × 24 h (to 18:00 on 28 December); the oldest day shown is 30 December.
    w.log("p", agent(fromLocal(2025, 12, 28, 17, 59)) + agent(fromLocal(2025, 12, 29, 20, 0)) +
                   agent(fromLocal(2025, 12, 30, 0, 0)) + agent(fromLocal(2026, 1, 6, 0, 0)));
    // The 17:59 event on 28 December is outside the window. The one on 29 December is inside the
    // window but before the oldest day shown, so it is dropped too. The event at 00:00 on 6
    // January is after today and also left out, which leaves only 30 December as index 6.
    ClaudeBody body = w.read();
    EXPECT_EQ(body.daysObserved, 1);
    EXPECT_TRUE(body.days[6].observed);
    EXPECT_FALSE(body.today.observed);

    // A window of zero days lists no days, but the source is still reported as available.
    EXPECT_TRUE(w.read(0).days.empty());
    EXPECT_TRUE(w.read(0).available);
}

// A Codex event_msg whose payload type is user_message counts as a user turn. The Codex session
// counts as its own project, so one Claude project and one Codex session make two projects and one
// switch, and the 9:05 Codex event is the day's last.
TEST(ClaudeBodyReader, CountsAClaudeProjectAndACodexProjectAsTwo) {
    Week w;
    w.log("app", turn(januaryLocal(9)));
    std::string codex = nlohmann::json{{"timestamp", Iso8601::format(januaryLocal(9, 5))},
                                       {"type", "event_msg"},
                                       {"payload", {{"type", "user_message"}}}}
                            .dump() +
                        "\n";
    // The Codex log sits in nested date folders beneath sessions and is still found there.
    writeFileModified(w.codex() / "2026/01/05/rollout.jsonl", codex, w.now);
    ClaudeDay day = w.today();
    EXPECT_EQ(day.distinctProjects, 2);
    EXPECT_EQ(day.userTurns, 2);
    EXPECT_EQ(day.switches, 1);
    EXPECT_EQ(day.lastTimestamp, januaryLocal(9, 5));
}

TEST(ClaudeBodyReader, ReadsOnlyTheTailOfALargeLogAndNothingOfASmallInvalidOne) {
    const std::string early = turn(januaryLocal(8));
    const std::string late = turn(januaryLocal(9));
    // `bad` goes right after the first line, or right before the last when `badLate`.
    auto padded = [&](std::size_t size, std::string_view bad = {}, bool badLate = false) {
        std::string text = early + (badLate ? "" : std::string(bad));
        text += std::string(size - text.size() - late.size() - 1 - (badLate ? bad.size() : 0), 'x');
        return text + (badLate ? std::string(bad) : "") + "\n" + late;
    };
    struct Case {
        const char* name;
        std::string text;
        int turns;
    };
    // A log over 512,000 bytes is read only from its last 512,000, which loses the early turn; one
    // of exactly 512,000 is read whole. One invalid byte in a log read whole discards every turn
    // in it. When the invalid byte sits in the tail just before the last line, that last turn
    // still counts.
    const std::vector<Case> cases = {
        {"600,000 bytes: only the last 512,000", padded(600'000), 1},
        {"512,000 bytes: read whole", padded(512'000), 2},
        {"512,000 bytes with one invalid byte: nothing", padded(512'000, "\xC3"), 0},
        {"600,000 bytes with an invalid byte in the tail", padded(600'000, "\xC3", true), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Week w;
        w.log("p", c.text);
        EXPECT_EQ(w.today().userTurns, c.turns);
    }
}

TEST(ClaudeBodyReader, StopsReadingFilesOnceFortyMillionBytesAreCharged) {
    // Each 600,000-byte log is charged 512,000: after 78 logs 64,000 bytes are left, so the 79th
    // is still read and the 80th, the oldest, is not.
    Week w;
    // The padding makes each log exactly 600,000 bytes with its single turn as the last line.
    const std::string padding(600'000 - turn(januaryLocal(9)).size() - 1, 'x');
    // Log i is modified i minutes before now, so p0 is the newest and p79 the oldest, and the byte
    // budget runs out on the oldest.
    for (int i = 0; i < 80; ++i) {
        writeFileModified(w.projects() / ("p" + std::to_string(i)) / "s.jsonl",
                          padding + "\n" + turn(januaryLocal(9)), addSeconds(w.now, -60.0 * i));
    }
    ClaudeDay day = w.today();
    EXPECT_EQ(day.distinctProjects, 79);
    EXPECT_EQ(day.userTurns, 79);
}

// Only files ending in lowercase .jsonl directly inside a project folder count; b.JSONL, c.json,
// the loose file and the nested one do not. Hidden project folders and hidden files are read. A
// file modified exactly 8 × 24 h before now is inside the window, and one second earlier is
// outside it. That leaves three turns from two projects, p and the hidden one.
TEST(ClaudeBodyReader, TakesOnlyJsonlFilesOfProjectFoldersModifiedInTheWindow) {
    Week w;
    const std::string line = turn(januaryLocal(9));
    w.log("p", line, "a.jsonl");
    w.log("p", line, "b.JSONL");
    w.log("p", line, "c.json");
    w.log(".hidden-project", line, ".hidden.jsonl");
    writeFileModified(w.projects() / "loose.jsonl", line, w.now);
    writeFileModified(w.projects() / "p/nested/d.jsonl", line, w.now);
    writeFileModified(w.projects() / "p/old.jsonl", line,
                      w.now - std::chrono::hours(24 * 8) - std::chrono::seconds(1));
    writeFileModified(w.projects() / "p/edge.jsonl", line, w.now - std::chrono::hours(24 * 8));
    ClaudeDay day = w.today();
    EXPECT_EQ(day.userTurns, 3);  // a, edge and the hidden project's log
    EXPECT_EQ(day.distinctProjects, 2);
}

// Builds a body by hand with three days: today observed with a 119-minute run, and day 2 observed
// with a long and fragmented afternoon.
TEST(ClaudeBody, MarksTheWeekAndSummarisesToday) {
    test::ScopedTimeZone tz("Europe/Berlin");
    ClaudeBody body;
    body.available = true;
    for (int k = 0; k < 3; ++k)
        body.days.push_back(ClaudeDay::empty(k));
    body.days[0].observed = true;
    body.days[0].longestRunMin = 119;
    body.days[0].attention = AttentionState::fragmented;
    body.days[0].load = Load::medium;
    body.days[2].observed = true;
    body.days[2].longAfternoon = true;
    body.days[2].fragmentedAfternoon = true;
    body.today = body.days[0];
    body.daysObserved = 2;
    body.longAfternoonsThisWeek = 1;
    body.fragmentedAfternoonsThisWeek = 1;

    // Each mark holds daysAgo, isToday, observed, longAfternoon and fragmentedAfternoon, in that
    // order, taken from the matching day; an empty body gives no marks.
    auto marks = body.weekMarks();
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0], (AgentSummary::DayMark{0, true, true, false, false}));
    EXPECT_EQ(marks[1], (AgentSummary::DayMark{1, false, false, false, false}));
    EXPECT_EQ(marks[2], (AgentSummary::DayMark{2, false, true, true, true}));
    EXPECT_TRUE(ClaudeBody{}.weekMarks().empty());

    // 11:30Z is 12:30 in Berlin, so the part of day is afternoon. A 119-minute run falls in the
    // one-to-two-hour band, and a nudge count of -3 comes out as 0. Attention and load are copied
    // from today.
    AgentSummary summary = body.toSummary(test::at("2026-01-05T11:30:00Z"), -3, true);  // 12:30 in Berlin
    EXPECT_EQ(summary.schemaVersion, 1);
    EXPECT_EQ(summary.profile, AgentProfile::work);
    EXPECT_EQ(summary.skyConfirmedGood, true);
    EXPECT_EQ(summary.summary.nudgesAlreadyThisWeek, 0);
    EXPECT_EQ(summary.summary.daysObserved, 2);
    EXPECT_EQ(summary.summary.longAfternoonsThisWeek, 1);
    EXPECT_EQ(summary.summary.fragmentedAfternoonsThisWeek, 1);
    EXPECT_EQ(summary.summary.today, (AgentSummary::Today{PartOfDay::afternoon, ScreenBand::oneToTwo,
                                                          AttentionState::fragmented, Load::medium, false}));

    // At 120 minutes the band moves to two-to-three hours. A nudge count of 4 is kept as given,
    // and 05:00Z, which is 06:00 in Berlin, is morning.
    body.today.longestRunMin = 120;
    EXPECT_EQ(
        body.toSummary(test::at("2026-01-05T11:30:00Z"), 4, std::nullopt).summary.today.continuousScreenBand,
        ScreenBand::twoToThree);
    EXPECT_EQ(body.toSummary(test::at("2026-01-05T11:30:00Z"), 4, std::nullopt).summary.nudgesAlreadyThisWeek,
              4);
    EXPECT_EQ(body.toSummary(test::at("2026-01-05T05:00:00Z"), 0, std::nullopt).summary.today.partOfDay,
              PartOfDay::morning);
}

// Hours below 6, negatives included, and from 21 on are night; 6–11 is morning, 12–17 afternoon
// and 18–20 evening. Minutes below 60, negatives included, are under an hour, and the bands then
// change at 120 and 180.
TEST(AgentSummary, MapsHoursToPartsOfDayAndMinutesToScreenBands) {
    const std::vector<std::pair<int, PartOfDay>> hours = {
        {-1, PartOfDay::night},   {5, PartOfDay::night},      {6, PartOfDay::morning},
        {11, PartOfDay::morning}, {12, PartOfDay::afternoon}, {17, PartOfDay::afternoon},
        {18, PartOfDay::evening}, {20, PartOfDay::evening},   {21, PartOfDay::night},
    };
    for (const auto& [hour, part] : hours)
        EXPECT_EQ(partOfDayOf(hour), part) << hour;
    const std::vector<std::pair<int, ScreenBand>> minutes = {
        {-5, ScreenBand::under1h},    {59, ScreenBand::under1h},     {60, ScreenBand::oneToTwo},
        {119, ScreenBand::oneToTwo},  {120, ScreenBand::twoToThree}, {179, ScreenBand::twoToThree},
        {180, ScreenBand::overThree},
    };
    for (const auto& [m, band] : minutes)
        EXPECT_EQ(screenBandOf(m), band) << m;
}

// The benchmark's week at a smaller scale (tails cut at their limit, long answers, tool output,
// Codex sessions beside them), pinned field by field as the reader has always read it.
TEST(ClaudeBodyReader, ReadsTheBenchmarkWeekAsItAlwaysHas) {
    test::TestHome home;
    test::ScopedTimeZone tz{"Europe/Berlin"};
    const TimePoint now = test::at("2026-01-05T17:00:00Z");
    test::BenchCorpora::writeClaudeLogs(home.path() / ".claude/projects", now, 24, 560'000);
    test::BenchCorpora::writeCodexLogs(home.path() / ".codex/sessions", now, 30);

    // Reads 24 Claude logs of 560,000 bytes and 30 Codex sessions from the benchmark corpora, with
    // now at 18:00 Berlin time.
    const ClaudeBody body = ClaudeBodyReader::read(now, 7);
    std::ostringstream out;
    // Without boolalpha the flags print as 0 or 1, and isToday is printed next to observed without
    // a space. An absent firstHour prints as -1, an absent lastTimestamp as 0, and a present one
    // as its raw tick count since the epoch.
    out << body.available << ' ' << body.daysObserved << ' ' << body.longAfternoonsThisWeek << ' '
        << body.fragmentedAfternoonsThisWeek;
    for (const ClaudeDay& d : body.days) {
        out << " |" << d.daysAgo << ' ' << d.isToday << d.observed << ' ' << d.userTurns << ' ' << d.longestRunMin
            << ' ' << d.afternoonSpanMin << ' ' << d.distinctProjects << ' ' << d.switches << ' '
            << d.firstHour.value_or(-1) << ' '
            << (d.lastTimestamp ? d.lastTimestamp->time_since_epoch().count() : 0) << ' ' << toString(d.attention)
            << ' ' << toString(d.load) << ' ' << d.longAfternoon << d.fragmentedAfternoon;
    }
    // Each day prints as daysAgo, isToday and observed, then userTurns, longestRunMin,
    // afternoonSpanMin, distinctProjects, switches, firstHour, lastTimestamp, attention and load,
    // and finally longAfternoon and fragmentedAfternoon. Any change in how the reader reads these
    // logs shows up as a difference in this string.
    EXPECT_EQ(out.str(), "1 7 2 5 |0 11 771 448 241 10 241 0.2 1767625397456000000 fragmented high 11 |1 01 628 147 225 10 106 3.21667 1767567053456000000 fragmented high 11 |2 01 306 106 102 4 3 0 1767472195123000000 fragmented high 01 |3 01 299 93 47 4 3 2.06667 1767394756123000000 fragmented high 00 |4 01 263 99 99 3 2 5.11667 1767296486123000000 fragmented high 01 |5 01 336 97 90 4 3 1.18333 1767220567123000000 fragmented high 01 |6 01 257 97 36 3 2 4.16667 1767120281123000000 fragmented high 00");
    EXPECT_EQ(body.today, body.days.front());
}

}  // namespace
}  // namespace quillfen
