#pragma once

#include <QDBusConnection>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/DesktopAppearance.h"

namespace quillfen {

// The freedesktop settings portal on `sessionBus`, asked without blocking and followed through
// its SettingChanged. Less motion is asked of it three ways, each desktop's own: GNOME's
// org.gnome.desktop.interface enable-animations, KDE's org.kde.kdeglobals.KDE
// AnimationDurationFactor (0 is instant) and the portal's own org.freedesktop.appearance
// reduced-motion; and, where GNOME Shell runs, its own AnimationsEnabled (org.gnome.Shell.Introspect),
// followed as it changes, which is off also where the shell turned animations off itself (drawing
// in software). Larger text two ways: GNOME's text-scaling-factor, and KDE's general font
// (org.kde.kdeglobals.General font) against Plasma's 10 points; GNOME's where both answer. High
// contrast two ways: GNOME's org.gnome.desktop.a11y.interface high-contrast and the portal's
// org.freedesktop.appearance contrast. Each keeps its last answer, and a wish holds while any of
// its settings states it; a key the portal does not know is no answer.
//
// Given `kdeGlobals`, KDE's own file is read too and followed as it changes (KdeGlobalsWatch):
// while it is there and read, its animation factor (missing: KDE's default, motion on) and its
// general font answer for KDE's two settings in the portal's place, whatever the portal last said
// of them; missing or refused, the portal's answers count again. GNOME's and the portal's own
// settings are taken as before.
std::unique_ptr<DesktopAppearance> makePortalAppearance(
    const QDBusConnection& sessionBus, const std::optional<std::filesystem::path>& kdeGlobals = std::nullopt);

}  // namespace quillfen
