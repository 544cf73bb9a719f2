/*
 * Counts the nudges fired on the current local day and keeps that count in the log store as JSON
 * holding the day's key and the count. The constructor loads once. Each public call takes the
 * mutex and first rolls to a new day if the date has moved past the one counted. recordFire writes
 * the count back after every increment.
 */
#include "Decision/NudgeBudget.h"

#include <nlohmann/json.hpp>

#include "Support/JsonFields.h"
#include "Support/JsonText.h"
#include "Support/LocalCalendar.h"

namespace quillfen {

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
        // Bytes that fail to decode, or lack either field, mark the store undecodable, and
        // counting starts again at zero for today.
        if (!loaded) store_->markUndecodable();
    }
    if (!loaded) {
        dayKey_ = dayKeyOf(now_());
        count_ = 0;
    }
    // Resets and rewrites a loaded count whose day is already past.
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
    // The decision rests on stillTheDayCounted, not on plain inequality of the two keys.
    if (LocalCalendar::stillTheDayCounted(dayKey_, today)) return;
    dayKey_ = std::move(today);
    count_ = 0;
    persist();
}

void NudgeBudget::persist() {
    nlohmann::json json = {{"dayKey", dayKey_}, {"count", count_}};
    // A failed encode or write is not reported; the count in memory goes on regardless.
    if (auto text = JsonText::encode(json)) (void)store_->write(*text);
}

}  // namespace quillfen
