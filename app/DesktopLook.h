#pragma once

#include <functional>
#include <optional>

#include "UI/Theme.h"
#include "platform/DesktopAppearance.h"
#include "platform/Subscription.h"
#include "platform/XResources.h"

namespace quillfen {

// What the desktop asks of the windows' look (Theme::Look), followed as it changes: its wish for
// larger text, taken once, and its wish for high contrast.
class DesktopLook {
public:
    struct Wishes {
        // The factor the desktop itself states (GNOME's text size, KDE's font size).
        std::optional<double> desktopText;
        // The X server's Xft.dpi.
        std::optional<double> xftDpi;
        // What the toolkit scales the windows by for the screen, before any factor of the person's.
        double screenScale = 1;
        bool highContrast = false;
    };
    // The text grows by the desktop's factor; where Xft.dpi says more than the screen's scale, that
    // rest is a wish for larger text too, unless it is the very factor the desktop states: GNOME's
    // settings daemon writes its text size into Xft.dpi, the same wish seen twice.
    static Theme::Look lookFor(const Wishes& wishes);

    // `resources` may be null (no X server); `personsFactor` is the toolkit's scale the person set
    // themselves, which is not the screen's.
    DesktopLook(DesktopAppearance& appearance, XResources* resources, double personsFactor);
    Theme::Look look() const;
    // Called on the main thread whenever what it asks for may have changed.
    Subscription subscribe(std::function<void()> onChange) { return listeners_.add(std::move(onChange)); }

private:
    DesktopAppearance& appearance_;
    XResources* resources_;
    double personsFactor_;
    Subscription appearanceChanges_;
    Subscription resourceChanges_;
    ListenerList<> listeners_;
};

}  // namespace quillfen
