#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/WindowSight.h"

namespace quillfen::test {

// A window manager the test plays: it says which windows are seen, and whether it could tell a
// covered one.
class FakeWindowSight final : public WindowSight {
public:
    explicit FakeWindowSight(bool tellsCovering = false) : tellsCovering_(tellsCovering) {}

    // A window already unseen is told so at once.
    Subscription follow(std::uint64_t nativeWindow, std::function<void(bool)> onChange) override {
        auto known = seen_.find(nativeWindow);
        if (known != seen_.end() && !known->second) onChange(false);
        return listeners_.add(
            [nativeWindow, onChange = std::move(onChange)](std::uint64_t window, bool seen) {
                if (window == nativeWindow) onChange(seen);
            });
    }
    bool tellsCovering() const override { return tellsCovering_; }

    // Tells the followers of `window`; as a real source would, only when it differs.
    void set(std::uint64_t window, bool seen) {
        auto [at, added] = seen_.try_emplace(window, true);
        if (at->second == seen) return;
        at->second = seen;
        listeners_.notify(window, seen);
    }
    bool followed() const { return !listeners_.empty(); }

private:
    bool tellsCovering_;
    std::map<std::uint64_t, bool> seen_;
    ListenerList<std::uint64_t, bool> listeners_;
};

}  // namespace quillfen::test
