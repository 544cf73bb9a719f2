/*
 * Builds the local nudge line from an agent summary, naming the week's long afternoons by ordinal
 * once there are at least two.
 */
#include "Mind/LocalLine.h"

#include "Support/Text.h"

namespace quillfen::LocalLine {

std::string ordinal(std::int64_t n) {
    switch (n) {
        case 1:
            return "first";
        case 2:
            return "second";
        case 3:
            return "third";
        case 4:
            return "fourth";
        case 5:
            return "fifth";
        case 6:
            return "sixth";
        case 7:
            return "seventh";
        default:
            // Past seven the number is written in digits with "th": 8 gives "8th".
            return std::to_string(n) + "th";
    }
}

std::string line(const AgentSummary& summary) {
    const int n = summary.summary.longAfternoonsThisWeek;
    // With n = 3 this reads "Third long afternoon this week. Step outside for five."; 0 or 1 takes
    // the generic line.
    const std::string first = n >= 2 ? Text::capitalisedAscii(ordinal(n)) + " long afternoon this week."
                                     : "Another long stretch at the screen today.";
    return first + " Step outside for five.";
}

}  // namespace quillfen::LocalLine
