#include "platform/linux/DesktopAppearanceLinux.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

#include "Config/KdeGlobals.h"
#include "Support/SystemLog.h"
#include "platform/linux/KdeGlobalsWatch.h"

namespace quillfen {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kSchemeKey = QStringLiteral("color-scheme");
// GNOME Shell's own word on animations, which GNOME's settings daemon hands on to GTK's programs:
// off where the person turned them off, and also where the shell turned them off itself, drawing
// in software (no GPU) or for a remote desktop that asks it.
const QString kShell = QStringLiteral("org.gnome.Shell");
const QString kShellIntrospect = QStringLiteral("/org/gnome/Shell/Introspect");
const QString kIntrospectInterface = QStringLiteral("org.gnome.Shell.Introspect");
const QString kAnimationsEnabled = QStringLiteral("AnimationsEnabled");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Older portals wrap the value of Read in a second variant.
QVariant unwrap(QVariant value) {
    for (int i = 0;
         i < 3 && value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++i)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// One desktop's way of stating a wish, and what a value of it says: nothing when the value is
// not of the setting's type or out of its range.
template <typename Answer>
struct Setting {
    QString ns;
    QString key;
    std::optional<Answer> (*read)(const QVariant& value);
};

std::optional<bool> switchedOn(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
    return value.toBool();
}

std::optional<bool> switchedOff(const QVariant& value) {
    const std::optional<bool> on = switchedOn(value);
    if (!on) return std::nullopt;
    return !*on;
}

// The portal's own settings answer 1 for the wish, 0 for no preference.
std::optional<bool> portalAsks(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
    return value.toUInt() == 1;
}

// A finite number, as a portal may hand it: a double, or text, as KDE's portal hands on kdeglobals'
// entries as the file holds them.
std::optional<double> numberIn(const QVariant& value) {
    double number = 0;
    if (value.metaType() == QMetaType::fromType<double>()) {
        number = value.toDouble();
    } else if (value.metaType() == QMetaType::fromType<QString>()) {
        bool read = false;
        number = value.toString().toDouble(&read);
        if (!read) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

std::optional<bool> instantAnimations(const QVariant& value) {
    std::optional<double> factor;
    if (value.metaType() == QMetaType::fromType<QString>())
        factor = KdeGlobals::factorFrom(value.toString().toStdString());
    else if (const std::optional<double> number = numberIn(value); number && *number >= 0)
        factor = number;
    if (!factor) return std::nullopt;
    return *factor == 0;
}

// GNOME's factor is taken as it stands, within what GNOME's own settings offer.
std::optional<double> gnomeTextScale(const QVariant& value) {
    const std::optional<double> factor = numberIn(value);
    if (!factor || *factor < 0.5 || *factor > 3) return std::nullopt;
    return factor;
}

// KDE's font is a font's description as Qt writes it ("Noto Sans,10,-1,5,..."), judged as the
// file's own is.
std::optional<double> kdeTextScale(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
    return KdeGlobals::fontTextScale(value.toString().toStdString());
}

// Where KDE's own setting stands in each table: kdeglobals, where it is read, answers in its place.
constexpr std::size_t kKdeMotionSetting = 1;
constexpr std::size_t kKdeTextSetting = 1;

const std::array<Setting<bool>, 3>& motionSettings() {
    static const std::array<Setting<bool>, 3> settings{{
        {QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), switchedOff},
        {QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor"),
         instantAnimations},
        {kAppearanceNamespace, QStringLiteral("reduced-motion"), portalAsks},
    }};
    return settings;
}

// GNOME's before KDE's: a desktop that answers both is GNOME's, whose portal hands on the schemas
// of its own desktop and no KDE file.
const std::array<Setting<double>, 2>& textSettings() {
    static const std::array<Setting<double>, 2> settings{{
        {QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("text-scaling-factor"),
         gnomeTextScale},
        {QStringLiteral("org.kde.kdeglobals.General"), QStringLiteral("font"), kdeTextScale},
    }};
    return settings;
}

const std::array<Setting<bool>, 2>& contrastSettings() {
    static const std::array<Setting<bool>, 2> settings{{
        {QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast"), switchedOn},
        {kAppearanceNamespace, QStringLiteral("contrast"), portalAsks},
    }};
    return settings;
}

// Each setting's last answer, in the order of its table; a value that says nothing leaves the
// last answer standing.
template <typename Answer, std::size_t N>
struct Answers {
    std::array<std::optional<Answer>, N> last;

    void take(const std::array<Setting<Answer>, N>& settings, const QString& ns, const QString& key,
              const QVariant& value) {
        for (std::size_t i = 0; i < N; ++i) {
            if (ns != settings[i].ns || key != settings[i].key) continue;
            if (std::optional<Answer> answer = settings[i].read(value)) last[i] = answer;
        }
    }
    bool anyAsks() const {
        return std::any_of(last.begin(), last.end(),
                           [](const auto& answer) { return answer.value_or(false); });
    }
    std::optional<Answer> first() const {
        for (const auto& answer : last)
            if (answer) return answer;
        return std::nullopt;
    }
};

template <typename Answer, std::size_t N>
void readEach(const std::array<Setting<Answer>, N>& settings,
              const std::function<void(const QString&, const QString&)>& read) {
    for (const Setting<Answer>& setting : settings)
        read(setting.ns, setting.key);
}

class PortalAppearance final : public QObject, public DesktopAppearance {
    Q_OBJECT
public:
    PortalAppearance(const QDBusConnection& bus, const std::optional<std::filesystem::path>& kdeGlobals)
        : bus_(bus) {
        if (kdeGlobals)
            kdeGlobals_ = std::make_unique<KdeGlobalsWatch>(*kdeGlobals, [this] { tellIfChanged(); });
        told_ = seen();
        if (!bus_.isConnected()) {
            SystemLog::info("appearance", "no session bus: animations on, light appearance");
            return;
        }
        // The slot is found by its signature's type names, and a type Qt has not met yet has no
        // name: the first connection of a process, made before any variant was read, failed.
        qRegisterMetaType<QDBusVariant>();
        if (!bus_.connect(kPortal, kPath, kSettings, QStringLiteral("SettingChanged"), this,
                          SLOT(settingChanged(QString, QString, QDBusVariant))))
            SystemLog::info("appearance",
                            "the settings portal's changes cannot be followed: as they were at start");
        // Asked again whenever a shell comes onto the bus: one that restarted may say otherwise.
        auto* shell = new QDBusServiceWatcher(
            kShell, bus_,
            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
        QObject::connect(shell, &QDBusServiceWatcher::serviceRegistered, this, [this] { readShell(); });
        QObject::connect(shell, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            shellAnimationsOff_.reset();
            tellIfChanged();
        });
        if (!bus_.connect(kShell, kShellIntrospect, kProperties, QStringLiteral("PropertiesChanged"), this,
                          SLOT(shellPropertiesChanged(QString, QVariantMap, QStringList))))
            SystemLog::info("appearance", "GNOME Shell's changes to its animations cannot be followed");
        readShell();
        const auto ask = [this](const QString& ns, const QString& key) { read(ns, key); };
        readEach(motionSettings(), ask);
        readEach(textSettings(), ask);
        readEach(contrastSettings(), ask);
        read(kAppearanceNamespace, kSchemeKey);
    }

    bool reduceMotion() const override {
        Answers<bool, 3> motion = motion_;
        if (const KdeGlobals* file = kdeFile()) motion.last[kKdeMotionSetting] = file->reduceMotion();
        return motion.anyAsks() || shellAnimationsOff_.value_or(false);
    }
    bool prefersDark() const override { return prefersDark_; }
    std::optional<double> textScale() const override {
        Answers<double, 2> text = text_;
        if (const KdeGlobals* file = kdeFile()) text.last[kKdeTextSetting] = file->textScale();
        return text.first();
    }
    bool highContrast() const override { return contrast_.anyAsks(); }
    Subscription subscribe(std::function<void()> onChange) override {
        return listeners_.add(std::move(onChange));
    }

public slots:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
        apply(ns, key, unwrap(value.variant()));
    }
    void shellPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        if (interface != kIntrospectInterface) return;
        const auto found = changed.find(kAnimationsEnabled);
        if (found == changed.end()) return;
        takeShellAnswer(unwrap(*found));
    }

private:
    void read(const QString& ns, const QString& key) {
        auto call = QDBusMessage::createMethodCall(kPortal, kPath, kSettings, QStringLiteral("Read"));
        call << ns << key;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, ns, key] {
            watcher->deleteLater();
            QDBusPendingReply<QDBusVariant> reply = *watcher;
            if (reply.isError()) {
                // A portal answers a key it does not know (another desktop's) with an error:
                // that setting stays as if unset.
                if (!loggedMissing_) {
                    loggedMissing_ = true;
                    SystemLog::info("appearance", "the settings portal does not answer " + ns.toStdString() +
                                                      " " + key.toStdString() + " (" +
                                                      reply.error().name().toStdString() +
                                                      "): taken as unset");
                }
                return;
            }
            apply(ns, key, unwrap(reply.value().variant()));
        });
    }

    // Where no GNOME Shell answers (another desktop, or one too old to say), it has no say.
    void readShell() {
        auto call =
            QDBusMessage::createMethodCall(kShell, kShellIntrospect, kProperties, QStringLiteral("Get"));
        call << kIntrospectInterface << kAnimationsEnabled;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
            watcher->deleteLater();
            QDBusPendingReply<QDBusVariant> reply = *watcher;
            if (reply.isError()) return;
            takeShellAnswer(unwrap(reply.value().variant()));
        });
    }
    void takeShellAnswer(const QVariant& value) {
        if (std::optional<bool> off = switchedOff(value)) shellAnimationsOff_ = off;
        tellIfChanged();
    }

    // What the application sees of all the answers, to tell it only of a change it would see.
    struct Seen {
        bool reduceMotion = false;
        bool prefersDark = false;
        std::optional<double> textScale;
        bool highContrast = false;
        bool operator==(const Seen&) const = default;
    };
    Seen seen() const { return {reduceMotion(), prefersDark(), textScale(), highContrast()}; }
    void tellIfChanged() {
        const Seen now = seen();
        if (now == told_) return;
        told_ = now;
        listeners_.notify();
    }

    // What kdeglobals says, where it is read and answers; KDE's own two settings then come from it
    // rather than from the portal, whose answers Plasma's does not keep up to date.
    const KdeGlobals* kdeFile() const {
        if (!kdeGlobals_ || !kdeGlobals_->current()) return nullptr;
        return &*kdeGlobals_->current();
    }

    void apply(const QString& ns, const QString& key, const QVariant& value) {
        motion_.take(motionSettings(), ns, key, value);
        text_.take(textSettings(), ns, key, value);
        contrast_.take(contrastSettings(), ns, key, value);
        if (ns == kAppearanceNamespace && key == kSchemeKey && value.canConvert<uint>())
            prefersDark_ = value.toUInt() == 1;
        tellIfChanged();
    }

    QDBusConnection bus_;
    Answers<bool, 3> motion_;
    std::optional<bool> shellAnimationsOff_;
    Answers<double, 2> text_;
    Answers<bool, 2> contrast_;
    bool prefersDark_ = false;
    bool loggedMissing_ = false;
    ListenerList<> listeners_;
    std::unique_ptr<KdeGlobalsWatch> kdeGlobals_;
    Seen told_;
};

}  // namespace

std::unique_ptr<DesktopAppearance> makePortalAppearance(
    const QDBusConnection& sessionBus, const std::optional<std::filesystem::path>& kdeGlobals) {
    return std::make_unique<PortalAppearance>(sessionBus, kdeGlobals);
}

std::unique_ptr<DesktopAppearance> makeDesktopAppearance(
    const std::map<std::string, std::string>& environment) {
    const auto desktop = environment.find("XDG_CURRENT_DESKTOP");
    const bool kde = desktop != environment.end() && isKdeSession(desktop->second);
    return makePortalAppearance(QDBusConnection::sessionBus(),
                                kde ? std::optional(kdeGlobalsFile()) : std::nullopt);
}

}  // namespace quillfen

#include "DesktopAppearanceLinux.moc"
