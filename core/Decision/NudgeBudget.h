#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Log/LogStore.h"
#include "Support/Clock.h"

namespace quillfen {

// The nudges fired on the current local day, kept in nudge-budget.json so that a restart or a
// rebuild finds them again. A date that goes back, as after a move to a zone further west, does
// not start the count again: the day counted stays until a later date. Calls from several threads
// are serialised.
class NudgeBudget {
public:
    // Loads at once; a stored count of an earlier day is reset and rewritten.
    NudgeBudget(std::shared_ptr<LogStore> store, Clock now);

    NudgeBudget(const NudgeBudget&) = delete;
    NudgeBudget& operator=(const NudgeBudget&) = delete;

    std::int64_t firedToday();
    void recordFire();

    // Year, month and day of the local date joined by "-" without zero padding: "2026-1-5".
    static std::string dayKeyOf(TimePoint t);

private:
    void rollDayIfNeeded();
    void persist();

    std::shared_ptr<LogStore> store_;
    Clock now_;
    std::mutex mutex_;
    std::string dayKey_;
    std::int64_t count_ = 0;
};

}  // namespace quillfen
