/*
 * Tells whether our windows can be seen on GNOME Shell by asking a shell extension over the
 * session bus to follow each native window and by listening for its SightChanged signals. The map
 * windows_ holds each followed window's last known sight and its listeners: follow sends Follow
 * only for a window's first listener, and the last listener's release sends Unfollow. askAgain
 * replays Follow for every window in the map whenever the shell's bus name is registered anew or
 * the extension's state changes. makeGnomeShellWindowSight builds the sight only when the shell
 * reports a version and its introspection shows the sight interface.
 */
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QPointer>

#include <map>

#include "Support/SystemLog.h"
#include "platform/linux/ApplicationActivationsLinux.h"
#include "platform/linux/WindowManagerSightLinux.h"

namespace quillfen {

namespace {

QDBusMessage sightCall(const QString& method, std::uint64_t window) {
    auto message = QDBusMessage::createMethodCall(kGnomeShell, QString::fromUtf8(kGnomeSightPath),
                                                  QString::fromUtf8(kGnomeSightInterface), method);
    // The id goes as a qulonglong so it is sent as an unsigned 64-bit D-Bus integer, the same type
    // the SightChanged slot takes.
    message.setArguments({QVariant::fromValue(qulonglong(window))});
    return message;
}

// The extension follows the windows it is asked to, and signals each change of whether one can be
// seen. A shell started again, or the extension turned off and on, has forgotten them: they are
// asked for again.
class GnomeShellWindowSight final : public QObject, public WindowSight {
    Q_OBJECT

public:
    GnomeShellWindowSight(QDBusConnection bus, std::string extension)
        : bus_(std::move(bus)), extension_(std::move(extension)), watcher_(kGnomeShell, bus_) {
        // Only the shell's own connection is heard, whoever else sends such a signal.
        bus_.connect(kGnomeShell, QString::fromUtf8(kGnomeSightPath), QString::fromUtf8(kGnomeSightInterface),
                     QStringLiteral("SightChanged"), this, SLOT(sightChanged(qulonglong, bool)));
        bus_.connect(kGnomeShell, kGnomeShellPath, kGnomeExtensionsInterface,
                     QStringLiteral("ExtensionStateChanged"), this,
                     SLOT(extensionStateChanged(QString, QVariantMap)));
        // The watcher fires when the shell's name appears on the bus again, as after the shell
        // restarts.
        connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { askAgain(); });
    }

    ~GnomeShellWindowSight() override {
        for (const auto& [window, followed] : windows_)
            bus_.send(sightCall(QStringLiteral("Unfollow"), window));
    }

    Subscription follow(std::uint64_t nativeWindow, std::function<void(bool)> onChange) override {
        // Checked before operator[] below, which creates the entry; checked after, it would always
        // be false and Follow would never be sent.
        const bool added = windows_.count(nativeWindow) == 0;
        auto inner =
            std::make_shared<Subscription>(windows_[nativeWindow].listeners.add(std::move(onChange)));
        if (added) bus_.send(sightCall(QStringLiteral("Follow"), nativeWindow));
        QPointer<GnomeShellWindowSight> self(this);
        // The QPointer lets the subscription outlive the sight: once the sight is gone, releasing
        // it only resets the inner listener.
        return Subscription([self, nativeWindow, inner] {
            inner->reset();
            if (self) self->dropIfUnfollowed(nativeWindow);
        });
    }

    bool tellsCovering() const override { return true; }

private slots:
    void sightChanged(qulonglong window, bool seen) {
        const auto found = windows_.find(window);
        // Unknown windows and repeats of the state already held are dropped; since a new entry
        // starts as seen, a first true signal notifies nobody.
        if (found == windows_.end() || found->second.seen == seen) return;
        found->second.seen = seen;
        // A listener that stops following takes the window out of the list.
        const auto listeners = found->second.listeners;
        // Notifying the copy keeps the walk valid even when a listener's release erases this entry
        // and its list mid-notification.
        listeners.notify(seen);
    }

    void extensionStateChanged(const QString& uuid, const QVariantMap&) {
        if (uuid.toStdString() == extension_) askAgain();
    }

private:
    struct Followed {
        bool seen = true;
        ListenerList<bool> listeners;
    };

    void askAgain() {
        for (const auto& [window, followed] : windows_)
            bus_.send(sightCall(QStringLiteral("Follow"), window));
    }

    void dropIfUnfollowed(std::uint64_t nativeWindow) {
        const auto found = windows_.find(nativeWindow);
        // Another listener still follows the window, so it stays and no Unfollow is sent.
        if (found == windows_.end() || !found->second.listeners.empty()) return;
        windows_.erase(found);
        bus_.send(sightCall(QStringLiteral("Unfollow"), nativeWindow));
    }

    QDBusConnection bus_;
    std::string extension_;
    QDBusServiceWatcher watcher_;
    std::map<std::uint64_t, Followed> windows_;
};

// Whether the running extension offers the sight: the shell describes each object it has on the
// bus.
bool extensionAnswers(const QDBusConnection& bus) {
    const auto message = QDBusMessage::createMethodCall(kGnomeShell, QString::fromUtf8(kGnomeSightPath),
                                                        QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                        QStringLiteral("Introspect"));
    const QDBusMessage reply = bus.call(message, QDBus::Block, kGnomeShellCallTimeoutMs);
    // A failed or timed-out call counts as the extension not answering, as does introspection XML
    // that lacks the interface name.
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
           reply.arguments().front().toString().contains(QString::fromUtf8(kGnomeSightInterface));
}

}  // namespace

std::unique_ptr<WindowSight> makeGnomeShellWindowSight(const QDBusConnection& sessionBus) {
    const auto version = gnomeShellMajorVersion(sessionBus);
    if (!version) return nullptr;
    // Without the interface no sight is built, and the null result leaves the caller without one.
    if (!extensionAnswers(sessionBus)) {
        SystemLog::info("sensing",
                        "GNOME Shell does not tell whether a window of ours can be seen: the extension " +
                            gnomeFocusExtension(*version) + " is off");
        return nullptr;
    }
    return std::make_unique<GnomeShellWindowSight>(sessionBus, gnomeFocusExtension(*version));
}

}  // namespace quillfen

#include "GnomeShellWindowSightLinux.moc"
