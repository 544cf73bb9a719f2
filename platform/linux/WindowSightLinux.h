#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QDBusConnection>

#include "platform/Delay.h"
#include "platform/WindowSight.h"
#include "platform/linux/SessionType.h"

namespace quillfen {

// Each source below follows the X11 windows of the application (which always runs on X11, through
// Xwayland under Wayland) and answers on the main thread; each needs a running Qt event loop.

// The X server's window manager, on a connection of its own: a window on a desktop other than the
// one shown (_NET_WM_DESKTOP against the root's _NET_CURRENT_DESKTOP) or hidden
// (_NET_WM_STATE_HIDDEN) is not seen. Where no compositing manager holds the screen's
// _NET_WM_CM_S selection and the server is not Xwayland, the server itself says when a window is
// wholly covered, and the source tells covering. Nothing when no X server answers; an empty name
// means $DISPLAY.
std::unique_ptr<WindowSight> makeX11WindowSight(const std::string& displayName);

// sway, over its IPC socket: after each window and workspace event it asks for the tree again
// and reads whether sway shows our view (on a workspace that is shown, not under another's
// fullscreen window, not on a tab behind another). Tells covering. Nothing when nothing listens
// at `socketPath`. `delay` times the second look sway's own transactions ask for.
std::unique_ptr<WindowSight> makeSwayWindowSight(const std::string& socketPath, Delay delay);

// The `visible` field of the view whose X11 window is `x11Window` in the tree sway gives for
// get_tree; nothing when the tree holds no such view or cannot be read.
std::optional<bool> swayViewVisible(std::string_view tree, std::uint64_t x11Window);

struct WindowSightParts {
    SessionType session = SessionType::x11;
    QDBusConnection sessionBus;
    // Empty means $DISPLAY.
    std::string x11Display;
    // $SWAYSOCK, where sway runs.
    std::string swaySocket;
    Delay delay;
};

// Every source that answers in this session, as one.
std::unique_ptr<WindowSight> makeWindowSight(const WindowSightParts& parts);

// How long the compositor would have a slowly moving window (a breathing stone) go between two
// drawings, in seconds; 0 where the fewest drawings cost it least. Xwayland keeps a window's spare
// buffer for a second: a drawing after a longer pause copies the whole window into a new one. sway
// redraws only what changed and lays its windows out to fill their tiles, so there a drawing within
// the second costs far less than that copy; KWin and GNOME Shell compose a whole frame for each
// drawing, which costs them more than the copy saves. `swaySocket` is $SWAYSOCK.
double longestDrawingPause(SessionType session, const std::string& swaySocket);

}  // namespace quillfen
