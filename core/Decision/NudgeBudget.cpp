#include "Decision/NudgeBudget.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Support/JsonFields.h"
#include "Support/JsonText.h"
#include "Support/LocalCalendar.h"

namespace quillfen {

namespace {

// Local dates at one instant lie at most two days apart: from UTC+14 to UTC-12.
constexpr std::chrono::days kFarthestZoneStep{2};

std::optional<std::chrono::sys_days> dateOfKey(std::string_view key) {
    int parts[3] = {};
    const char* at = key.data();
    const char* const end = key.data() + key.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at == end || *at != '-') return std::nullopt;
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, parts[i]);
        if (error != std::errc()) return std::nullopt;
        at = next;
    }
    if (at != end || parts[0] < 1 || parts[0] > 9999 || parts[1] < 1 || parts[2] < 1) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(parts[0]),
                                           std::chrono::month(static_cast<unsigned>(parts[1])),
                                           std::chrono::day(static_cast<unsigned>(parts[2]))};
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days(date);
}

}  // namespace

NudgeBudget::NudgeBudget(std::shared_ptr<LogStore> store, Clock now)
    : store_(std::move(store)), now_(std::move(now)) {
    std::lock_guard lock(mutex_);
    bool loaded = false;
    if (auto bytes = store_->read()) {
        if (auto json = JsonText::decode(*bytes)) {
            try {
                dayKey_ = JsonFields::asString(JsonFields::field(*json, "dayKey"));
                count_ = JsonFields::asInt64(JsonFields::field(*json, "count"));
                loaded = true;
            } catch (const JsonFields::Invalid&) {
            }
        }
        if (!loaded) store_->markUndecodable();
    }
    if (!loaded) {
        dayKey_ = dayKeyOf(now_());
        count_ = 0;
    }
    rollDayIfNeeded();
}

std::int64_t NudgeBudget::firedToday() {
    std::lock_guard lock(mutex_);
    rollDayIfNeeded();
    return count_;
}

void NudgeBudget::recordFire() {
    std::lock_guard lock(mutex_);
    rollDayIfNeeded();
    ++count_;
    persist();
}

std::string NudgeBudget::dayKeyOf(TimePoint t) {
    std::tm local = LocalCalendar::localTime(t);
    return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
           std::to_string(local.tm_mday);
}

void NudgeBudget::rollDayIfNeeded() {
    std::string today = dayKeyOf(now_());
    if (today == dayKey_) return;
    // A move to a zone further west shows the day before again, and the nudges given on the day
    // counted were still given: that day stays until a later one comes. A date further back than
    // any zone reaches means the clock itself was wrong, and a day it counted is no day at all.
    const auto counted = dateOfKey(dayKey_);
    const auto shown = dateOfKey(today);
    if (counted && shown && *shown < *counted && *counted - *shown <= kFarthestZoneStep) return;
    dayKey_ = std::move(today);
    count_ = 0;
    persist();
}

void NudgeBudget::persist() {
    nlohmann::json json = {{"dayKey", dayKey_}, {"count", count_}};
    if (auto text = JsonText::encode(json)) (void)store_->write(*text);
}

}  // namespace quillfen
