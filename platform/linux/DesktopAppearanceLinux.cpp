#include "platform/linux/DesktopAppearanceLinux.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

#include "Support/SystemLog.h"

namespace quillfen {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kSchemeKey = QStringLiteral("color-scheme");

// Older portals wrap the value of Read in a second variant.
QVariant unwrap(QVariant value) {
    for (int i = 0; i < 3 && value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++i)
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
    const std::optional<double> factor = numberIn(value);
    if (!factor || *factor < 0) return std::nullopt;
    return *factor == 0;
}

// GNOME's factor is taken as it stands, within what GNOME's own settings offer.
std::optional<double> gnomeTextScale(const QVariant& value) {
    const std::optional<double> factor = numberIn(value);
    if (!factor || *factor < 0.5 || *factor > 3) return std::nullopt;
    return factor;
}

// KDE's font is a font's description as Qt writes it ("Noto Sans,10,-1,5,..."): its second field
// is the size in points, against Plasma's default of 10.
std::optional<double> kdeTextScale(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
    const QStringList fields = value.toString().split(QLatin1Char(','));
    if (fields.size() < 2) return std::nullopt;
    bool read = false;
    const double points = fields[1].trimmed().toDouble(&read);
    if (!read || !std::isfinite(points) || points < 5 || points > 30) return std::nullopt;
    return points / 10;
}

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
    explicit PortalAppearance(const QDBusConnection& bus) : bus_(bus) {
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
        const auto ask = [this](const QString& ns, const QString& key) { read(ns, key); };
        readEach(motionSettings(), ask);
        readEach(textSettings(), ask);
        readEach(contrastSettings(), ask);
        read(kAppearanceNamespace, kSchemeKey);
    }

    bool reduceMotion() const override { return motion_.anyAsks(); }
    bool prefersDark() const override { return prefersDark_; }
    std::optional<double> textScale() const override { return text_.first(); }
    bool highContrast() const override { return contrast_.anyAsks(); }
    Subscription subscribe(std::function<void()> onChange) override {
        return listeners_.add(std::move(onChange));
    }

public slots:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
        apply(ns, key, unwrap(value.variant()));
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

    void apply(const QString& ns, const QString& key, const QVariant& value) {
        const bool reducedBefore = reduceMotion();
        const bool darkBefore = prefersDark_;
        const std::optional<double> textBefore = textScale();
        const bool contrastBefore = highContrast();
        motion_.take(motionSettings(), ns, key, value);
        text_.take(textSettings(), ns, key, value);
        contrast_.take(contrastSettings(), ns, key, value);
        if (ns == kAppearanceNamespace && key == kSchemeKey && value.canConvert<uint>())
            prefersDark_ = value.toUInt() == 1;
        if (reduceMotion() != reducedBefore || prefersDark_ != darkBefore || textScale() != textBefore ||
            highContrast() != contrastBefore)
            listeners_.notify();
    }

    QDBusConnection bus_;
    Answers<bool, 3> motion_;
    Answers<double, 2> text_;
    Answers<bool, 2> contrast_;
    bool prefersDark_ = false;
    bool loggedMissing_ = false;
    ListenerList<> listeners_;
};

}  // namespace

std::unique_ptr<DesktopAppearance> makePortalAppearance(const QDBusConnection& sessionBus) {
    return std::make_unique<PortalAppearance>(sessionBus);
}

std::unique_ptr<DesktopAppearance> makeDesktopAppearance() {
    return makePortalAppearance(QDBusConnection::sessionBus());
}

}  // namespace quillfen

#include "DesktopAppearanceLinux.moc"
