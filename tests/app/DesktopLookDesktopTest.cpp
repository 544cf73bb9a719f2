#include <gtest/gtest.h>

#include <QDBusVariant>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "support/AccessibilityBus.h"
#include "support/DesktopSession.h"
#include "support/QtTestSupport.h"

namespace quillfen {
namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

// How the settings window shows: its width on the screen, in the screen's pixels, and, as the
// screen reader has them, its width and its heading's height (in the toolkit's points or the
// screen's pixels, as the toolkit's version reports them: compared with each other only).
struct Measures {
    int windowWidth = 0;
    int readersWidth = 0;
    int headingHeight = 0;
    // The heading's height against the window's width, as the reader has both.
    double headingShare() const { return static_cast<double>(headingHeight) / readersWidth; }
};

// A copy past its first start, with its settings window open, on a laptop's screen of its own
// (openbox, a settings portal saying what the case says, the accessibility bus that shows where
// each thing is).
class SettingsOnADesktop {
public:
    SettingsOnADesktop(const char* portalSettings, std::optional<int> xftDpi)
        : desktop_({1920, 1080, 0, xftDpi}), portal_(session_, "settings_portal", portalSettings) {
        EXPECT_EQ(desktop_.problem(), "");
        EXPECT_EQ(a11y_.problem(), "");
        EXPECT_TRUE(bus_.waitForName(kPortal));
        EXPECT_TRUE(home_.keepAPromise());
        env_ = desktop_.childEnvironment();
        env_["DBUS_SESSION_BUS_ADDRESS"] = session_.address();
        env_["DBUS_SYSTEM_BUS_ADDRESS"] = session_.address();
        env_["TAVRYN_LOCATION_MODE"] = "none";
        app_.emplace(std::vector<std::string>{QUILLFEN_BINARY, "--settings"}, env_);
    }

    std::optional<Measures> measures() {
        const auto tree = test::readAccessibleTree(app_->pid(), env_);
        if (!tree) return std::nullopt;
        const auto* window =
            tree->find([](const auto& n) { return n.name == "Tavryn, settings" && n.extents; });
        const auto* heading = tree->find([](const auto& n) { return n.name == "settings" && n.extents; });
        const auto shown = desktop_.windowsOf(app_->pid());
        const auto settings = std::find_if(shown.begin(), shown.end(),
                                           [](const auto& w) { return w.title == "Tavryn, settings"; });
        if (window == nullptr || heading == nullptr || settings == shown.end() || (*window->extents)[2] <= 0)
            return std::nullopt;
        return Measures{settings->client.width(), (*window->extents)[2], (*heading->extents)[3]};
    }

    // Waits until the window shows and `done` holds of its measures; the last ones read.
    std::optional<Measures> measuresOnce(const std::function<bool(const Measures&)>& done) {
        std::optional<Measures> last;
        test::waitUntil([&] {
            last = measures();
            return last && done(*last);
        });
        return last;
    }

    void portalSays(const char* ns, const char* key, const QVariant& value) {
        bus_.call(
            kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("Set"),
            {QString::fromLatin1(ns), QString::fromLatin1(key), QVariant::fromValue(QDBusVariant(value))});
    }

private:
    test::TestHome home_;
    test::PrivateBus session_;
    test::TraylessDesktop desktop_;
    test::AccessibilityBus a11y_{session_, desktop_.display()};
    test::DbusMock portal_;
    test::BusConnection bus_{session_};
    std::map<std::string, std::string> env_;
    std::optional<test::ChildProcess> app_;
};

// The width, in points, a window grows by where its content scrolls.
constexpr int kScrollBar = 8;

// A line of text against the window's width: grown by the factor, within a pixel and a half of
// the line's height.
bool grownBy(const Measures& measured, const Measures& unscaled, double factor) {
    const double expected = unscaled.headingShare() * factor;
    return std::abs(measured.headingShare() - expected) <= 1.5 / measured.readersWidth;
}

// The desktop's wish for larger text grows the text, once, and the window no wider; the screen's
// own scale (a 2x screen's Xft.dpi) grows the whole window, its text in points as it was.
TEST(DesktopLook, TheSettingsTextGrowsByTheDesktopsWishOnceAndTheWindowOnlyByTheScreensScale) {
    SettingsOnADesktop plain(R"({})", std::nullopt);
    const auto unscaled = plain.measuresOnce([](const Measures&) { return true; });
    ASSERT_TRUE(unscaled) << "the settings window never showed to the reader";

    const char* gnomeLargeText =
        R"({"settings": [["org.gnome.desktop.interface", "text-scaling-factor", "d", 1.5]]})";
    const struct {
        const char* name;
        const char* portal;
        std::optional<int> xftDpi;
        double text;
        double window;
    } cases[] = {
        {"GNOME's text size through the settings portal", gnomeLargeText, std::nullopt, 1.5, 1},
        {"GNOME's text size and the Xft.dpi its daemon makes from it", gnomeLargeText, 144, 1.5, 1},
        {"Xft.dpi where that is all there is", R"({})", 144, 1.5, 1},
        {"KDE's general font at 15 points",
         R"({"settings": [["org.kde.kdeglobals.General", "font", "s", "Noto Sans,15,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"]]})",
         std::nullopt, 1.5, 1},
        {"a 2x screen's Xft.dpi", R"({})", 192, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsOnADesktop copy(c.portal, c.xftDpi);
        const auto seen = copy.measuresOnce([&](const Measures& m) { return grownBy(m, *unscaled, c.text); });
        ASSERT_TRUE(seen) << "the settings window never showed to the reader";
        EXPECT_TRUE(grownBy(*seen, *unscaled, c.text))
            << seen->headingHeight << " of " << seen->readersWidth << " against " << unscaled->headingHeight
            << " of " << unscaled->readersWidth;
        // As wide as the screen's scale makes it, and a scroll bar wider where the screen is too short
        // for the whole window.
        EXPECT_GE(seen->windowWidth, static_cast<int>(unscaled->windowWidth * c.window));
        EXPECT_LE(seen->windowWidth, static_cast<int>((unscaled->windowWidth + kScrollBar) * c.window));
    }
}

TEST(DesktopLook, AnOpenWindowsTextFollowsTheDesktopsTextSizeAsItChanges) {
    SettingsOnADesktop copy(
        R"({"settings": [["org.gnome.desktop.interface", "text-scaling-factor", "d", 1.0]]})", std::nullopt);
    const auto before = copy.measuresOnce([](const Measures&) { return true; });
    ASSERT_TRUE(before) << "the settings window never showed to the reader";
    for (const double factor : {1.5, 1.25, 1.0}) {
        SCOPED_TRACE(factor);
        copy.portalSays("org.gnome.desktop.interface", "text-scaling-factor", factor);
        const auto after = copy.measuresOnce([&](const Measures& m) { return grownBy(m, *before, factor); });
        ASSERT_TRUE(after);
        EXPECT_TRUE(grownBy(*after, *before, factor))
            << after->headingHeight << " against " << before->headingHeight;
        EXPECT_EQ(after->windowWidth, before->windowWidth);
    }
}

}  // namespace
}  // namespace quillfen
