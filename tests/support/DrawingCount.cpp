/*
 * Decides from a counter that another thread raises whether a program keeps redrawing or has come
 * to rest, checking it every 20 ms.
 */
#include "support/DrawingCount.h"

#include <thread>

namespace quillfen::test {

bool DrawingCount::keepsDrawing() const {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(16);
    std::size_t seen = drawings();
    int times = 0;
    Clock::time_point last;
    while (Clock::now() < end) {
        if (drawings() != seen) {
            seen = drawings();
            // The first change counts at once; a later one counts only 500 ms after the last
            // counted one, so a burst of drawings counts once.
            if (times == 0 || Clock::now() - last >= std::chrono::milliseconds(500)) {
                last = Clock::now();
                if (++times == 3) return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool DrawingCount::restWithin(std::chrono::milliseconds settle) const {
    std::this_thread::sleep_for(settle);
    // Two four-second windows: a single late drawing spoils the first, and the second can still
    // pass.
    for (int window = 0; window < 2; ++window) {
        const std::size_t before = drawings();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        if (drawings() == before) return true;
    }
    return false;
}

}  // namespace quillfen::test
