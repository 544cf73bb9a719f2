#include "platform/linux/WindowSightLinux.h"

#include <vector>

#include "platform/CombinedWindowSight.h"
#include "platform/linux/WindowManagerSightLinux.h"

namespace quillfen {

std::unique_ptr<WindowSight> makeWindowSight(const WindowSightParts& parts) {
    // Each source that answers adds what it knows; one that does not is simply left out. The
    // window manager's desktops and states come from the X server in any session (through
    // Xwayland under Wayland, where the compositor keeps them for its X11 windows); covering from
    // the server where nothing composites, else from the compositor itself.
    std::vector<std::unique_ptr<WindowSight>> sources;
    sources.push_back(makeX11WindowSight(parts.x11Display));
    if (parts.session == SessionType::wayland)
        sources.push_back(makeSwayWindowSight(parts.swaySocket, parts.delay));
    // KWin and GNOME Shell see their windows whole, covering included, in either kind of session.
    sources.push_back(makeKWinWindowSight(parts.sessionBus));
    sources.push_back(makeGnomeShellWindowSight(parts.sessionBus));
    return combineWindowSights(std::move(sources));
}

double longestDrawingPause(SessionType session, const std::string& swaySocket) {
    // A tenth of a second short of Xwayland's second, for a timer woken late.
    constexpr double kUnderXwaylandsSecond = 0.9;
    return session == SessionType::wayland && !swaySocket.empty() ? kUnderXwaylandsSecond : 0;
}

}  // namespace quillfen
