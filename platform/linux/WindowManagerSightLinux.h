#pragma once

#include <memory>

#include <QDBusConnection>

#include "platform/WindowSight.h"

namespace quillfen {

// What the window manager of a Wayland session knows of an X11 window of ours (the application
// runs on Xwayland), each told on the main thread and needing a running Qt event loop. Both tell
// of covering: a window counts as covered when the normal windows above it on the shown desktop
// hide the whole of its frame. Neither tells anything of the other windows.

// KDE Plasma's KWin, through a script it runs while at least one window is followed (unloaded
// when none is, and at quit): it finds the window by its X11 id and calls the application's
// object on the session bus with each change of whether it can be seen. Nothing when KWin is not
// on the bus or does not load the script.
inline constexpr const char* kKWinSightScriptName = "org.quillfen.Quillfen.sight";
inline constexpr const char* kKWinSightPath = "/org/quillfen/Quillfen/Sight";
inline constexpr const char* kKWinSightInterface = "org.quillfen.Quillfen.Sight";
std::unique_ptr<WindowSight> makeKWinWindowSight(const QDBusConnection& sessionBus);

// GNOME Shell, through the application's own shell extension (the one that tells the focus): the
// application asks it to follow a window by its X11 id, and it signals on the session bus each
// change of whether that window can be seen, with nothing more. Nothing where the shell or the
// extension does not answer.
inline constexpr const char* kGnomeSightPath = "/org/quillfen/Quillfen/Sight";
inline constexpr const char* kGnomeSightInterface = "org.quillfen.Quillfen.Sight";
std::unique_ptr<WindowSight> makeGnomeShellWindowSight(const QDBusConnection& sessionBus);

}  // namespace quillfen
