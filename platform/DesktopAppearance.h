#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Subscription.h"

namespace quillfen {

// The desktop's wishes for how things look: whether animations are off, whether it is dark,
// how much larger it wants text, and whether it asks for high contrast. Until the desktop answers
// (or when nothing answers) motion is on, it is light, text is as it is and contrast normal.
class DesktopAppearance {
public:
    virtual ~DesktopAppearance() = default;
    virtual bool reduceMotion() const = 0;
    virtual bool prefersDark() const = 0;
    // The factor the desktop itself states for text, where it states one: GNOME's
    // text-scaling-factor, or KDE's general font against its default of 10 points.
    virtual std::optional<double> textScale() const = 0;
    virtual bool highContrast() const = 0;
    // Called on the main thread whenever any of them changes.
    virtual Subscription subscribe(std::function<void()> onChange) = 0;
};

// The freedesktop settings portal on the session bus (GNOME's enable-animations,
// text-scaling-factor and high-contrast, KDE's AnimationDurationFactor and general font,
// org.freedesktop.appearance reduced-motion, color-scheme and contrast), asked without blocking.
// In a KDE session (XDG_CURRENT_DESKTOP in `environment` names KDE) KDE's two settings come from
// its own kdeglobals where that is read, followed as KDE rewrites it: Plasma's portal does not tell
// of every change to them. Elsewhere the file is not read: another desktop's portal, and the
// person's wishes there, are that desktop's, whatever a KDE once used left in the home.
std::unique_ptr<DesktopAppearance> makeDesktopAppearance(
    const std::map<std::string, std::string>& environment);

}  // namespace quillfen
