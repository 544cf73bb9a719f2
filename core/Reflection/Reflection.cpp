/*
 * Derives the short observational lines shown from an agent summary's week and today fields, and
 * picks between a generated line and a derived one. todayLine, observeHeadline, observeStatus and
 * murmur each test their conditions in a fixed order where the first match wins, so reordering
 * changes which line appears. choose keeps the derived line unless the generated text, once
 * trimmed, is non-empty and passes isMirrorClean.
 */
#include "Reflection/Reflection.h"

#include "Mind/LocalLine.h"
#include "Support/Text.h"
#include "Support/UnicodeText.h"

namespace quillfen::Reflection {

namespace {

// Only exactly one drops the "s"; zero gives "afternoons".
std::string plural(std::int64_t n) {
    return n == 1 ? "" : "s";
}

// True for the two bands named twoToThree and overThree.
bool stretchBand(ScreenBand band) {
    return band == ScreenBand::twoToThree || band == ScreenBand::overThree;
}

}  // namespace

std::string spelled(std::int64_t n) {
    switch (n) {
        case 0:
            return "no";
        case 1:
            return "one";
        case 2:
            return "two";
        case 3:
            return "three";
        case 4:
            return "four";
        default:
            return std::to_string(n);
    }
}

std::string todayLine(const std::optional<AgentSummary>& summary) {
    // A missing summary gives the same line as the final fallback.
    if (!summary) return "Quiet so far. I'm just watching.";
    const AgentSummary::Week& week = summary->summary;
    const AgentSummary::Today& today = week.today;
    const int n = week.longAfternoonsThisWeek;

    if (today.wentLong && n >= 2)
        return Text::capitalisedAscii(LocalLine::ordinal(n)) + " long afternoon this week.";
    if (today.wentLong) return "A long afternoon today.";
    // A short or idle day returns a line for each of the four listed parts of day before any
    // stretch or week count is looked at.
    if (today.continuousScreenBand == ScreenBand::under1h || today.attentionState == AttentionState::idle) {
        switch (today.partOfDay) {
            case PartOfDay::night:
                return "Late, and quiet.";
            case PartOfDay::morning:
                return "A quiet morning so far.";
            case PartOfDay::afternoon:
                return "A light day so far.";
            case PartOfDay::evening:
                return "A quiet evening, from what I can see.";
        }
    }
    // Reached only when not idle and in a band of two hours or more; n = 2 reads "…, two already
    // behind you this week."
    if (n >= 1 && stretchBand(today.continuousScreenBand)) {
        return "Another long afternoon building, " + spelled(n) + " already behind you this week.";
    }
    if (today.continuousScreenBand == ScreenBand::overThree)
        return "A long unbroken stretch at the screen today.";
    if (today.continuousScreenBand == ScreenBand::twoToThree) return "A steady stretch today.";
    if (n >= 2) return Text::capitalisedAscii(spelled(n)) + " long afternoons this week.";
    if (n == 1) return "One long afternoon this week so far.";
    if (week.fragmentedAfternoonsThisWeek >= 2) return "A scattered week so far.";
    return "Quiet so far. I'm just watching.";
}

std::string observeHeadline(const AgentSummary& summary) {
    const AgentSummary::Week& week = summary.summary;
    // The part-of-day headline shows only while both weekly counts are under two.
    if (week.longAfternoonsThisWeek < 2 && week.fragmentedAfternoonsThisWeek < 2) {
        switch (week.today.partOfDay) {
            case PartOfDay::night:
                return "Late, and still here.";
            case PartOfDay::morning:
                return "This morning so far.";
            case PartOfDay::afternoon:
                return "This afternoon so far.";
            case PartOfDay::evening:
                return "This evening so far.";
        }
    }
    return "This week's rhythm.";
}

std::string observeStatus(const AgentSummary& summary) {
    const AgentSummary::Week& week = summary.summary;
    const AgentSummary::Today& today = week.today;
    const int n = week.longAfternoonsThisWeek;

    // Unlike todayLine, the week's counts are checked before today's band, so a busy week outranks
    // today's stretch.
    if (today.wentLong && n >= 2) {
        return Text::capitalisedAscii(LocalLine::ordinal(n)) +
               " long afternoon this week. I'm only watching.";
    }
    if (n >= 2) return Text::capitalisedAscii(spelled(n)) + " long afternoons this week. I'm only watching.";
    if (n == 1) return "One long afternoon this week. Nothing you need to do.";
    if (week.fragmentedAfternoonsThisWeek >= 2) return "A scattered few days. I'm just keeping count.";
    if (today.continuousScreenBand == ScreenBand::overThree)
        return "A long stretch at the screen today. Just noting it.";
    if (today.continuousScreenBand == ScreenBand::twoToThree)
        return "A steady stretch today. Nothing to manage.";
    // An idle state in this band falls through to the light-day line.
    if (today.continuousScreenBand == ScreenBand::oneToTwo && today.attentionState != AttentionState::idle) {
        return "A quiet stretch. I'm just here.";
    }
    return "A light day so far. I'm watching quietly.";
}

std::string murmur(const AgentSummary& summary) {
    const AgentSummary::Week& week = summary.summary;
    const AgentSummary::Today& today = week.today;
    const int n = week.longAfternoonsThisWeek;

    if (week.nudgesAlreadyThisWeek > 0) {
        return Text::capitalisedAscii(spelled(n)) + " long afternoon" + plural(n) +
               " this week, and I said so once.";
    }
    if (today.wentLong && n >= 2)
        return Text::capitalisedAscii(LocalLine::ordinal(n)) + " long afternoon this week.";
    if (today.wentLong) return "A long afternoon today.";
    if (n >= 1 && stretchBand(today.continuousScreenBand)) {
        return "A long stretch today, and " + spelled(n) + " long afternoon" + plural(n) +
               " already this week.";
    }
    if (today.continuousScreenBand == ScreenBand::overThree) return "A long unbroken stretch today.";
    if (today.continuousScreenBand == ScreenBand::twoToThree) return "A steady stretch at the screen today.";
    if (n >= 2) return Text::capitalisedAscii(spelled(n)) + " long afternoons this week.";
    if (week.fragmentedAfternoonsThisWeek >= 2) return "A scattered week so far.";
    // When nothing matches, the result is an empty string.
    return "";
}

std::string choose(const std::optional<std::string>& generated, const std::string& derived) {
    if (generated) {
        // Text of whitespace alone trims to empty, so the derived line is used.
        std::string line = Text::trimmed(*generated);
        if (!line.empty() && isMirrorClean(line)) return line;
    }
    return derived;
}

bool isMirrorClean(std::string_view line) {
    static constexpr std::string_view kAdvice[] = {"step outside", "step out",   "take a break",
                                                   "get outside",  "go outside", "should",
                                                   "you might",    "you could",  "try to"};
    // Full Unicode lower-casing without the user's locale: a Kelvin sign for K must not slip an
    // advising phrase past the check, nor a Turkish locale turn "I" into a dotless i.
    const std::string lower = UnicodeText::lowercased(line);
    // Any question mark refuses the line. Phrases match as substrings of the lowered text, so
    // "shoulder" holds "should" and is refused too.
    if (lower.find('?') != std::string::npos) return false;
    for (std::string_view phrase : kAdvice) {
        if (lower.find(phrase) != std::string::npos) return false;
    }
    return true;
}

}  // namespace quillfen::Reflection
