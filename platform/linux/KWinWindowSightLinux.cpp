#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <map>

#include "Support/SystemLog.h"
#include "platform/linux/KWinScript.h"
#include "platform/linux/WindowManagerSightLinux.h"

namespace quillfen {

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
constexpr const char* kCategory = "sensing";

// Runs inside KWin while windows are followed; @WINDOWS@ is their X11 ids. It tells of each
// followed window whether it can be seen, and nothing of the others: a window can be seen when it
// is on the shown desktop, not minimised, and the normal windows above it leave some of its frame
// uncovered. KWin 5 numbers the desktops and calls a window a client; KWin 6 gives each window
// its list of desktops, and names no window's X11 id but finds the window by it, as KWin 5 does.
constexpr const char* kScript = R"js(
const service = "@SERVICE@", path = "@PATH@", iface = "@INTERFACE@";
const followed = [@WINDOWS@];
const told = {};
// Each word numbered after every word of the scripts before: one that comes late, after a later
// one, is known for old.
let serial = @SERIAL@;
function windowsNow() {
    return workspace.windowList ? workspace.windowList() : workspace.clientList();
}
function onShownDesktop(window) {
    if (window.onAllDesktops) return true;
    const current = workspace.currentDesktop;
    if (typeof current === "number") return window.desktop === current;
    return Array.from(window.desktops || []).some(desktop => desktop.id === current.id);
}
function shown(window) {
    return !window.minimized && !window.deleted && !window.hidden && onShownDesktop(window);
}
function piece(x, y, right, bottom) {
    return {x: x, y: y, right: right, bottom: bottom};
}
// What is left of `area` once `cover` is taken out: none to four pieces.
function uncoveredBy(area, cover) {
    const left = Math.max(area.x, cover.x), top = Math.max(area.y, cover.y);
    const right = Math.min(area.right, cover.x + cover.width), bottom = Math.min(area.bottom, cover.y + cover.height);
    if (left >= right || top >= bottom) return [area];
    const left_over = [];
    if (area.y < top) left_over.push(piece(area.x, area.y, area.right, top));
    if (bottom < area.bottom) left_over.push(piece(area.x, bottom, area.right, area.bottom));
    if (area.x < left) left_over.push(piece(area.x, top, left, bottom));
    if (right < area.right) left_over.push(piece(right, top, area.right, bottom));
    return left_over;
}
function seen(window, windows) {
    if (!shown(window)) return false;
    const frame = window.frameGeometry;
    let uncovered = [piece(frame.x, frame.y, frame.x + frame.width, frame.y + frame.height)];
    for (const above of windows) {
        if (above === window || above.stackingOrder <= window.stackingOrder) continue;
        if (!(above.normalWindow || above.dialog) || !shown(above) || above.opacity < 1) continue;
        uncovered = [].concat(...uncovered.map(area => uncoveredBy(area, above.frameGeometry)));
        if (uncovered.length === 0) return false;
    }
    return true;
}
// KWin 5 names each window's X11 id, and its getClient, asked as it takes in a window of Qt's, brings
// KWin 5.27 down; KWin 6 names no window's id, and finds the window by it.
function followedWindow(id, windows) {
    if (workspace.windowList) return workspace.getClient(id);
    return windows.find(window => window.windowId === id) || null;
}
function update(gone) {
    const windows = windowsNow().filter(window => window !== gone);
    for (const id of followed) {
        const window = followedWindow(Number(id), windows);
        const now = !!window && window !== gone && seen(window, windows);
        if (told[id] === now) continue;
        told[id] = now;
        callDBus(service, path, iface, "Seen", id, now, String(++serial));
    }
}
// KWin 5 takes a window in hidden and shows it a moment later, telling only windowShown: without
// it, a window taken in on a busy machine stayed unseen until its next change.
const changes = ["desktopChanged", "desktopsChanged", "onAllDesktopsChanged", "minimizedChanged", "hiddenChanged",
                 "windowShown", "windowHidden", "stackingOrderChanged", "frameGeometryChanged",
                 "fullScreenChanged"];
function watch(window) {
    for (const change of changes) {
        if (window[change] && window[change].connect) window[change].connect(() => update());
    }
}
windowsNow().forEach(watch);
(workspace.windowAdded || workspace.clientAdded).connect(window => { watch(window); update(); });
(workspace.windowRemoved || workspace.clientRemoved).connect(window => update(window));
workspace.currentDesktopChanged.connect(() => update());
update();
)js";

class KWinWindowSight final : public QObject, public WindowSight, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillfen.Quillfen.Sight")

public:
    explicit KWinWindowSight(QDBusConnection bus)
        : bus_(std::move(bus)),
          script_(bus_, QString::fromUtf8(kKWinSightScriptName)),
          watcher_(kKWin, bus_) {
        // A KWin started again (after a crash) has lost the script.
        connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { reload(); });
        // At quit, not only when this goes: a quit that ends the process early skips the
        // destructors, and KWin would keep a script that calls nobody.
        if (auto* application = QCoreApplication::instance())
            connect(application, &QCoreApplication::aboutToQuit, this, [this] { stop(); });
    }

    ~KWinWindowSight() override { stop(); }

    // Puts the receiving object on the bus and checks that KWin takes a script of ours; false,
    // and logged, when it would not.
    bool start() {
        if (!bus_.registerObject(QString::fromUtf8(kKWinSightPath), this,
                                 QDBusConnection::ExportScriptableSlots)) {
            SystemLog::notice(kCategory, "could not put the object KWin's script calls on the session bus");
            return false;
        }
        registered_ = true;
        // Nothing is followed yet: the script runs only while something is.
        if (!reload(true)) return false;
        script_.unload();
        return true;
    }

    Subscription follow(std::uint64_t nativeWindow, std::function<void(bool)> onChange) override {
        const bool added = windows_.count(nativeWindow) == 0;
        auto subscription = windows_[nativeWindow].listeners.add(std::move(onChange));
        if (added) reload();
        QPointer<KWinWindowSight> self(this);
        auto inner = std::make_shared<Subscription>(std::move(subscription));
        return Subscription([self, nativeWindow, inner] {
            inner->reset();
            if (self) self->dropIfUnfollowed(nativeWindow);
        });
    }

    bool tellsCovering() const override { return true; }

public slots:
    Q_SCRIPTABLE void Seen(const QString& window, bool seen, const QString& serial) {
        if (!script_.fromKWin(message())) return;
        // A script's words may reach us after those of the script that replaced it: only the
        // latest counts.
        bool numbered = false;
        const std::uint64_t said = serial.toULongLong(&numbered);
        if (!numbered || said <= lastSerial_) return;
        lastSerial_ = said;
        bool number = false;
        const auto found = windows_.find(window.toULongLong(&number));
        if (!number || found == windows_.end() || found->second.seen == seen) return;
        found->second.seen = seen;
        // A listener that stops following takes the window out of the list.
        const auto listeners = found->second.listeners;
        listeners.notify(seen);
    }

private:
    struct Followed {
        bool seen = true;
        ListenerList<bool> listeners;
    };

    void dropIfUnfollowed(std::uint64_t nativeWindow) {
        const auto found = windows_.find(nativeWindow);
        if (found == windows_.end() || !found->second.listeners.empty()) return;
        windows_.erase(found);
        reload();
    }

    // Has KWin run the script for the windows followed now, or none while none is; `always`
    // loads it even then.
    bool reload(bool always = false) {
        if (windows_.empty() && !always) {
            script_.unload();
            return true;
        }
        QStringList ids;
        for (const auto& [id, window] : windows_)
            ids << QLatin1Char('"') + QString::number(id) + QLatin1Char('"');
        QString text = script_.callingBack(kScript, kKWinSightPath, kKWinSightInterface);
        text.replace(QStringLiteral("@WINDOWS@"), ids.join(QLatin1Char(',')));
        // Each script numbers its words from a base past any word of the scripts before it.
        ++loads_;
        text.replace(QStringLiteral("@SERIAL@"), QString::number(loads_ * kWordsAScript));
        QString why;
        if (script_.load(text, &why)) return true;
        SystemLog::notice(kCategory,
                          "KWin did not load the script that tells whether a window of ours can be seen: " +
                              why.toStdString());
        return false;
    }

    void stop() {
        script_.unload();
        if (registered_) bus_.unregisterObject(QString::fromUtf8(kKWinSightPath));
        registered_ = false;
    }

    QDBusConnection bus_;
    KWinScript script_;
    QDBusServiceWatcher watcher_;
    bool registered_ = false;
    std::map<std::uint64_t, Followed> windows_;
    // Far more than a script says in a session, and few enough scripts that each number is whole in
    // the script's own numbers (doubles).
    static constexpr std::uint64_t kWordsAScript = std::uint64_t{1} << 32;
    std::uint64_t loads_ = 0;
    std::uint64_t lastSerial_ = 0;
};

}  // namespace

std::unique_ptr<WindowSight> makeKWinWindowSight(const QDBusConnection& sessionBus) {
    if (!sessionBus.isConnected() || !sessionBus.interface()->isServiceRegistered(kKWin).value())
        return nullptr;
    auto sight = std::make_unique<KWinWindowSight>(sessionBus);
    if (!sight->start()) return nullptr;
    return sight;
}

}  // namespace quillfen

#include "KWinWindowSightLinux.moc"
