#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Subscription.h"

namespace quillfen {

// What the X server tells its clients about sizes: the Xft.dpi resource, which the toolkit's X11
// layer reads too, and the window scale an XSETTINGS manager publishes for the screen (GNOME's
// settings daemon; xsettingsd, which Plasma runs). GNOME writes Xft.dpi as 96 times its window
// scale times its text size.
struct XSizes {
    std::optional<double> xftDpi;
    std::optional<int> windowScale;
    bool operator==(const XSizes&) const = default;
};

// Asked once, on a connection of its own: main asks before the toolkit connects, to choose the
// toolkit's scale. Without an X server nothing is known.
XSizes readXSizes(const std::string& displayName);

// The same, followed on the main loop: GNOME's settings daemon writes Xft.dpi again when its
// text size changes, and the toolkit reads it only once.
class XResources {
public:
    virtual ~XResources() = default;
    virtual XSizes sizes() const = 0;
    // Called on the main thread whenever they change.
    virtual Subscription subscribe(std::function<void()> onChange) = 0;
};

// On $DISPLAY; without an X server it knows nothing and never changes.
std::unique_ptr<XResources> makeXResources();

}  // namespace quillfen
