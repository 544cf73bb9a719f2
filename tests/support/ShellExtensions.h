#pragma once

#include <QDBusArgument>
#include <QDBusMessage>

#include <optional>
#include <string>

#include "support/QtTestSupport.h"

// GNOME Shell's extensions, asked of it on its bus as `gnome-extensions` asks.
namespace quillfen::test {

inline const QString kShell = QStringLiteral("org.gnome.Shell");

inline QDBusMessage extensions(BusConnection& bus, const QString& method,
                               const QVariantList& arguments = {}) {
    return bus.ask(kShell, QStringLiteral("/org/gnome/Shell"), QStringLiteral("org.gnome.Shell.Extensions"),
                   method, arguments);
}

// The states the shell gives an extension, by the numbers it says them with.
enum ExtensionState {
    kExtensionOn = 1,
    kExtensionOff = 2,
    kExtensionFailed = 3,
    kExtensionOutOfDate = 4,
    kExtensionFoundNotLoaded = 6,
    kExtensionTurningOff = 7,
    kExtensionTurningOn = 8,
};

// The state the shell gives the extension; nothing where it did not say.
inline std::optional<int> extensionState(BusConnection& bus, const std::string& uuid) {
    const auto reply = extensions(bus, QStringLiteral("GetExtensionInfo"), {QString::fromStdString(uuid)});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const auto info = qdbus_cast<QVariantMap>(reply.arguments().front());
    if (!info.contains(QStringLiteral("state"))) return std::nullopt;
    return static_cast<int>(info.value(QStringLiteral("state")).toDouble());
}

// Turns an extension on or off as `gnome-extensions` does, and says whether the shell did once it
// has. GNOME 45 and later load and turn on an extension a while after they say yes, and a change
// that comes meanwhile has them turn it on a second time, as a second copy: that copy fails, the
// first goes on, and the shell, taking the extension for failed, no longer turns it off.
inline bool turnExtension(BusConnection& bus, const std::string& uuid, bool on) {
    if (!extensions(bus, on ? QStringLiteral("EnableExtension") : QStringLiteral("DisableExtension"),
                    {QString::fromStdString(uuid)})
             .arguments()
             .value(0)
             .toBool())
        return false;
    return spinUntil([&] {
        const auto state = extensionState(bus, uuid);
        if (!state) return false;
        return on ? *state == kExtensionOn || *state == kExtensionFailed || *state == kExtensionOutOfDate
                  : *state != kExtensionOn && *state != kExtensionTurningOff && *state != kExtensionTurningOn;
    });
}

inline bool enable(BusConnection& bus, const std::string& uuid) {
    return turnExtension(bus, uuid, true);
}

}  // namespace quillfen::test
