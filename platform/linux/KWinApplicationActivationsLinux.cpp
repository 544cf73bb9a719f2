#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>

#include <string>

#include "Support/SystemLog.h"
#include "platform/linux/ApplicationActivationsLinux.h"
#include "platform/linux/FrontmostApplication.h"
#include "platform/linux/KWinScript.h"

namespace quillfen {

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
constexpr const char* kCategory = "sensing";

// Runs inside KWin. It names the application behind each window that becomes active, by the
// application's class and nothing else of the window: neither its title nor what it shows.
// KWin 6 calls the client a window.
constexpr const char* kScript = R"js(
const service = "@SERVICE@", path = "@PATH@", iface = "@INTERFACE@";
const activated = workspace.windowActivated || workspace.clientActivated;
const active = workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;
function applicationOf(window) {
    return window ? String(window.resourceClass || "") || "window:" + window.internalId : "";
}
callDBus(service, path, iface, "Started", applicationOf(active));
activated.connect(function (window) {
    if (window) callDBus(service, path, iface, "Activated", applicationOf(window));
});
)js";

class KWinApplicationActivations final : public QObject,
                                         public ApplicationActivations,
                                         protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillfen.Quillfen.Activations")

public:
    explicit KWinApplicationActivations(QDBusConnection bus)
        : bus_(std::move(bus)), script_(bus_, QString::fromUtf8(kKWinScriptName)), watcher_(kKWin, bus_) {
        // A KWin started again (after a crash) has lost the script.
        connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { load(); });
        // At quit, not only when this goes: a quit that ends the process early skips the
        // destructors, and KWin would keep a script that calls nobody.
        if (auto* application = QCoreApplication::instance())
            connect(application, &QCoreApplication::aboutToQuit, this, [this] { unload(); });
    }

    ~KWinApplicationActivations() override { unload(); }

    // Puts the receiving object on the bus and has KWin run the script; false, and logged,
    // when KWin would not.
    bool start() {
        if (!bus_.registerObject(QString::fromUtf8(kKWinActivationsPath), this,
                                 QDBusConnection::ExportScriptableSlots)) {
            SystemLog::notice(kCategory, "could not put the object KWin's script calls on the session bus");
            return false;
        }
        registered_ = true;
        return load();
    }

    Subscription subscribe(std::function<void()> onActivation) override {
        return listeners_.add(std::move(onActivation));
    }

public slots:
    Q_SCRIPTABLE void Started(const QString& application) {
        if (!fromKWin()) return;
        frontmost_.startWith(application.toStdString());
        if (!startedLogged_) SystemLog::info(kCategory, "application switches come from KWin's script");
        startedLogged_ = true;
    }

    Q_SCRIPTABLE void Activated(const QString& application) {
        if (fromKWin() && frontmost_.switchesTo(application.toStdString())) listeners_.notify();
    }

private:
    bool load() {
        QString why;
        if (!script_.load(script_.callingBack(kScript, kKWinActivationsPath, kKWinActivationsInterface),
                          &why)) {
            SystemLog::notice(kCategory, "KWin did not load the script that tells application switches: " +
                                             why.toStdString());
            return false;
        }
        return true;
    }

    void unload() {
        script_.unload();
        if (registered_) bus_.unregisterObject(QString::fromUtf8(kKWinActivationsPath));
        registered_ = false;
    }

    bool fromKWin() const { return script_.fromKWin(message()); }

    QDBusConnection bus_;
    KWinScript script_;
    QDBusServiceWatcher watcher_;
    bool registered_ = false;
    bool startedLogged_ = false;
    FrontmostApplication frontmost_;
    ListenerList<> listeners_;
};

}  // namespace

std::unique_ptr<ApplicationActivations> makeKWinApplicationActivations(const QDBusConnection& sessionBus) {
    if (!sessionBus.isConnected() || !sessionBus.interface()->isServiceRegistered(kKWin).value())
        return nullptr;
    auto activations = std::make_unique<KWinApplicationActivations>(sessionBus);
    if (!activations->start()) return nullptr;
    return activations;
}

}  // namespace quillfen

#include "KWinApplicationActivationsLinux.moc"
