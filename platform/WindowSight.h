#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Subscription.h"

namespace quillfen {

// What the window manager knows of whether a top-level window of ours can be seen: on the
// desktop or workspace that is shown, not minimised, and not wholly covered by other windows.
// Each source tells only what it knows; where none can tell of covering, the application falls
// back on a rule of its own.
class WindowSight {
public:
    virtual ~WindowSight() = default;

    // Follows the window `nativeWindow` (its X11 id) for as long as the subscription lives.
    // `onChange` hears, on the main thread, each answer that differs from the last one; until
    // the first, the window counts as seen.
    virtual Subscription follow(std::uint64_t nativeWindow, std::function<void(bool seen)> onChange) = 0;

    // Whether this source tells when a window is covered by others, not only its desktop or its
    // state.
    virtual bool tellsCovering() const = 0;
};

}  // namespace quillfen
