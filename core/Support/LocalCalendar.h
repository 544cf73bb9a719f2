#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "Support/Clock.h"

namespace quillfen::LocalCalendar {

// Local calendar arithmetic over the POSIX time zone. `TZ` is read afresh on every call,
// so a test (or a user who moves) sees the zone in force now.

std::tm localTime(TimePoint t);

// Wall-clock hour plus minutes/60 (14:45 is 14.75); seconds are not counted.
double localHour(TimePoint t);

// "yyyy-MM-dd" of the local day that holds `t`.
std::string dayKey(TimePoint t);

// Whether the day counted under `counted` still stands on the local date `shown` (both "yyyy-M-d",
// padded or not): the same date, or an earlier one that a move to a zone further west shows
// again, whose day was still the one counted. A date further back than any two zones lie apart
// means the clock itself was wrong, and keys that are no dates are never the same day.
bool stillTheDayCounted(std::string_view counted, std::string_view shown);

// The local date of `t` and the offset from UTC in force then. Two readings differ when the day
// turned or the zone moved between them (a person's move, or the clock's change for summer): what
// shows the day was drawn in the other one.
struct DayShown {
    std::string day;
    long offsetSeconds = 0;
    bool operator==(const DayShown&) const = default;
};
DayShown dayShown(TimePoint t);

// Midnight that starts the local day holding `t` (the first instant of the day where a
// transition skips midnight).
TimePoint startOfDay(TimePoint t);

// Start of the local day `days` days after (or before) the day holding `t`.
TimePoint startOfDayOffset(TimePoint t, int days);

// The local date of many instants, as `dayKey` names it, for a few conversions a day instead of
// one an instant: a summary asks it of thousands of samples. One holder per thread.
class LocalDates {
public:
    struct Date {
        int year = 0;
        int month = 0;
        int day = 0;
        bool operator==(const Date&) const = default;
    };
    Date of(TimePoint t);

private:
    // Every second in [from_, to_) lies on `date_`.
    std::time_t from_ = 0;
    std::time_t to_ = 0;
    Date date_;
};

// Local date and time to an instant; fields are normalised like mktime does. A time beyond the
// clock's range gives its first or last instant (TimePoint::min() or max()).
TimePoint fromLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace quillfen::LocalCalendar
