#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QPoint>

#include <algorithm>
#include <map>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "support/AccessibilityBus.h"
#include "support/Contrast.h"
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
    // Where the window's own area (its frame aside) starts on the screen.
    QPoint windowAt;
    // The heading's height against the window's width, as the reader has both.
    double headingShare() const { return static_cast<double>(headingHeight) / readersWidth; }
};

// Which window of a copy to look at: how it is opened, its title, and the single-line text
// (matched by its first words) whose height tells the text's size.
struct Opening {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::string title;
    std::string heading;
};

// The settings, as the menu entry's action opens them.
Opening settingsOpening() {
    return {{"--settings"}, {}, "Tavryn, settings", "settings"};
}

// The demonstration of a nudge: the panel with its ask, in a window of its own.
Opening nudgeOpening() {
    return {{}, {{"TAVRYN_DEMO_NUDGE", "1"}}, "Tavryn quillfen", "Step outside"};
}

bool startsWith(const test::AccessibleNode& node, const std::string& words) {
    return node.name.rfind(words, 0) == 0 || (node.text && node.text->rfind(words, 0) == 0);
}

// A copy past its first start, with one of its windows open, on a laptop's screen of its own
// (openbox, a settings portal saying what the case says, the accessibility bus that shows where
// each thing is).
class SettingsOnADesktop {
public:
    SettingsOnADesktop(const char* portalSettings, std::optional<int> xftDpi, Opening opening = settingsOpening())
        : opening_(std::move(opening)),
          desktop_({1920, 1080, 0, xftDpi}),
          portal_(session_, "settings_portal", portalSettings) {
        EXPECT_EQ(desktop_.problem(), "");
        EXPECT_EQ(a11y_.problem(), "");
        EXPECT_TRUE(bus_.waitForName(kPortal));
        EXPECT_TRUE(home_.keepAPromise());
        env_ = desktop_.childEnvironment();
        env_["DBUS_SESSION_BUS_ADDRESS"] = session_.address();
        env_["DBUS_SYSTEM_BUS_ADDRESS"] = session_.address();
        env_["TAVRYN_LOCATION_MODE"] = "none";
        for (const auto& [name, value] : opening_.environment)
            env_[name] = value;
        std::vector<std::string> command{QUILLFEN_BINARY};
        command.insert(command.end(), opening_.arguments.begin(), opening_.arguments.end());
        app_.emplace(command, env_);
    }

    std::optional<Measures> measures() {
        const auto tree = test::readAccessibleTree(app_->pid(), env_);
        if (!tree) return std::nullopt;
        const auto* window = windowIn(*tree);
        const auto* heading = window != nullptr ? window->find([&](const auto& n) {
            return n.name == opening_.heading && n.extents;
        })
                                                : nullptr;
        const auto shown = shownWindow();
        if (window == nullptr || heading == nullptr || !shown || (*window->extents)[2] <= 0) return std::nullopt;
        return Measures{shown->client.width(), (*window->extents)[2], (*heading->extents)[3], shown->client.topLeft()};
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

    // What of the window a person cannot see without scrolling: the texts and buttons that start
    // with any of `words` and lie (in part or wholly) outside the window, and each scroll bar it
    // shows; empty when all shows. None until the window and each of them show to the reader.
    std::optional<std::vector<std::string>> hidden(const std::vector<std::string>& words) {
        const auto tree = test::readAccessibleTree(app_->pid(), env_);
        if (!tree) return std::nullopt;
        const auto* window = windowIn(*tree);
        if (window == nullptr) return std::nullopt;
        const QRect inside = boxOf(*window);
        std::vector<std::string> out;
        for (const std::string& w : words) {
            const auto* node = window->find([&](const auto& n) { return startsWith(n, w) && n.extents; });
            if (node == nullptr) return std::nullopt;
            if (!inside.contains(boxOf(*node))) out.push_back(w);
        }
        window->visit([&](const test::AccessibleNode& n) {
            if (n.role == "scroll bar" && n.has("showing")) out.push_back("a scroll bar");
        });
        return out;
    }

    // How its text that starts with `words` stands out, as the screen shows it: its darkest
    // pixel against the lightest around it, WCAG's 1 to 21; none until both show.
    std::optional<double> contrastOf(const std::string& words) {
        const auto tree = test::readAccessibleTree(app_->pid(), env_);
        if (!tree) return std::nullopt;
        const auto* window = windowIn(*tree);
        const auto* text =
            window != nullptr ? window->find([&](const auto& n) { return startsWith(n, words) && n.extents; })
                              : nullptr;
        const auto shown = shownWindow();
        if (window == nullptr || text == nullptr || !shown || (*window->extents)[2] <= 0) return std::nullopt;
        // The reader has places in the toolkit's units; the window's width in both tells a pixel.
        const double pixels = double(shown->client.width()) / (*window->extents)[2];
        const auto& e = *text->extents;
        const QImage picture = test::windowPixels(desktop_.display(), shown->window);
        const QRect box = QRectF(e[0] * pixels - shown->client.x(), e[1] * pixels - shown->client.y(),
                                 e[2] * pixels, e[3] * pixels)
                              .toAlignedRect() &
                          picture.rect();
        if (box.isEmpty()) return std::nullopt;
        auto lightness = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
        QRgb darkest = qRgb(255, 255, 255), lightest = qRgb(0, 0, 0);
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QRgb c = picture.pixel(x, y);
                if (lightness(c) < lightness(darkest)) darkest = c;
                if (lightness(c) > lightness(lightest)) lightest = c;
            }
        return test::contrastRatio(darkest, lightest);
    }

    void xResourcesSay(int xftDpi) { desktop_.setXftDpi(xftDpi); }

    void portalSays(const char* ns, const char* key, const QVariant& value) {
        bus_.call(
            kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("Set"),
            {QString::fromLatin1(ns), QString::fromLatin1(key), QVariant::fromValue(QDBusVariant(value))});
    }

private:
    const test::AccessibleNode* windowIn(const test::AccessibleNode& tree) const {
        return tree.find([&](const auto& n) { return n.name == opening_.title && n.extents; });
    }

    std::optional<test::FramedWindow> shownWindow() const {
        const auto shown = desktop_.windowsOf(app_->pid());
        const auto it =
            std::find_if(shown.begin(), shown.end(), [&](const auto& w) { return w.title == opening_.title; });
        if (it == shown.end()) return std::nullopt;
        return *it;
    }

    static QRect boxOf(const test::AccessibleNode& node) {
        const auto& e = *node.extents;
        return {e[0], e[1], e[2], e[3]};
    }

    Opening opening_;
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

// The text of an open window follows the desktop's text size as it changes, however the desktop
// says it: GNOME's factor through the portal, Xft.dpi where that is all there is, and both, as
// GNOME's settings daemon rewrites Xft.dpi from the factor a moment after it changes: once.
TEST(DesktopLook, AnOpenWindowsTextFollowsTheDesktopsTextSizeAsItChanges) {
    const struct {
        const char* name;
        bool portal;
        bool xftDpi;
    } ways[] = {
        {"GNOME's factor through the portal", true, false},
        {"Xft.dpi alone", false, true},
        {"GNOME's factor, then the Xft.dpi its daemon makes from it", true, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        SettingsOnADesktop copy(
            R"({"settings": [["org.gnome.desktop.interface", "text-scaling-factor", "d", 1.0]]})", 96);
        const auto before = copy.measuresOnce([](const Measures&) { return true; });
        ASSERT_TRUE(before) << "the settings window never showed to the reader";
        for (const double factor : {1.5, 1.25, 1.0}) {
            SCOPED_TRACE(factor);
            if (way.portal) copy.portalSays("org.gnome.desktop.interface", "text-scaling-factor", factor);
            if (way.xftDpi) copy.xResourcesSay(static_cast<int>(96 * factor));
            const auto after =
                copy.measuresOnce([&](const Measures& m) { return grownBy(m, *before, factor); });
            ASSERT_TRUE(after);
            // And stays so once both words have come: never grown by the wish twice.
            test::spinFor(std::chrono::milliseconds(1500));
            const auto settled = copy.measuresOnce([](const Measures&) { return true; });
            ASSERT_TRUE(settled);
            EXPECT_TRUE(grownBy(*settled, *before, factor))
                << settled->headingHeight << " against " << before->headingHeight;
            EXPECT_EQ(settled->windowWidth, before->windowWidth);
        }
    }
}

// Asked for high contrast while the settings are open, their quiet text darkens to 4.5:1 on the
// page, and lightens again as the desktop stops asking.
TEST(DesktopLook, AnOpenWindowsQuietTextDarkensWhileTheDesktopAsksForHighContrast) {
    SettingsOnADesktop copy(R"({"settings": [["org.freedesktop.appearance", "contrast", "u", 0]]})",
                            std::nullopt);
    const std::string footer = "How often it may speak";
    std::optional<double> normal;
    ASSERT_TRUE(test::waitUntil([&] { return (normal = copy.contrastOf(footer)).has_value(); }))
        << "the settings' footer never showed to the reader";
    for (const unsigned contrast : {1u, 0u}) {
        SCOPED_TRACE(contrast);
        copy.portalSays("org.freedesktop.appearance", "contrast", QVariant::fromValue(contrast));
        std::optional<double> seen;
        EXPECT_TRUE(test::waitUntil([&] {
            seen = copy.contrastOf(footer);
            return seen &&
                   (contrast != 0 ? *seen >= 4.5 && *seen >= *normal + 1 : std::abs(*seen - *normal) < 0.1);
        })) << (seen ? *seen : 0)
            << ":1 against " << *normal << ":1 before";
    }
}

// The panel's demonstration window grows its text with the desktop's as it changes, and grows
// with it: its sentence, its answers and its footer show whole, none behind a scroll bar; back at
// the desktop's own size, it is as it first opened.
TEST(DesktopLook, TheNudgePanelFollowsTheDesktopsTextSizeAndShowsWholeAtEach) {
    SettingsOnADesktop copy(
        R"({"settings": [["org.gnome.desktop.interface", "text-scaling-factor", "d", 1.0]]})", 96,
        nudgeOpening());
    const std::vector<std::string> whole = {"Three hours at the screen", "Step outside", "Not now", "Settings",
                                            "Quit"};
    std::optional<std::vector<std::string>> unseen;
    ASSERT_TRUE(test::waitUntil([&] { return (unseen = copy.hidden(whole)) && unseen->empty(); }))
        << "hidden at the desktop's own size: " << (unseen ? ::testing::PrintToString(*unseen) : "all");
    const auto before = copy.measuresOnce([](const Measures&) { return true; });
    ASSERT_TRUE(before) << "the nudge never showed to the reader";
    for (const double factor : {1.5, 1.0}) {
        SCOPED_TRACE(factor);
        copy.portalSays("org.gnome.desktop.interface", "text-scaling-factor", factor);
        // The answer's one line, as tall as the factor makes it, to a point and a half.
        const auto after = copy.measuresOnce([&](const Measures& m) {
            return std::abs(m.headingHeight - before->headingHeight * factor) <= 1.5;
        });
        ASSERT_TRUE(after);
        EXPECT_NEAR(after->headingHeight, before->headingHeight * factor, 1.5);
        EXPECT_TRUE(test::waitUntil([&] { return (unseen = copy.hidden(whole)) && unseen->empty(); }))
            << "hidden: " << (unseen ? ::testing::PrintToString(*unseen) : "all");
        // Made again in the new look, the window stays where it stood, its frame where the frame
        // was: the screen holds it there at either size.
        const auto settled = copy.measuresOnce([&](const Measures& m) {
            return m.windowAt == before->windowAt && (factor != 1.0 || m.windowWidth == before->windowWidth);
        });
        ASSERT_TRUE(settled);
        EXPECT_EQ(settled->windowAt.x(), before->windowAt.x());
        EXPECT_EQ(settled->windowAt.y(), before->windowAt.y());
        if (factor == 1.0) {
            EXPECT_EQ(settled->windowWidth, before->windowWidth);
        }
    }
}

// Asked for high contrast while the panel's demonstration is open, its quietest answer darkens
// to 4.5:1 on the panel, and lightens again as the desktop stops asking.
TEST(DesktopLook, TheNudgePanelsQuietAnswerDarkensWhileTheDesktopAsksForHighContrast) {
    SettingsOnADesktop copy(R"({"settings": [["org.freedesktop.appearance", "contrast", "u", 0]]})",
                            std::nullopt, nudgeOpening());
    const std::string answer = "Not now";
    ASSERT_TRUE(test::waitUntil([&] { return copy.contrastOf(answer).has_value(); }))
        << "the nudge's answers never showed to the reader";
    std::optional<double> high;
    copy.portalSays("org.freedesktop.appearance", "contrast", QVariant::fromValue(1u));
    EXPECT_TRUE(test::waitUntil([&] {
        high = copy.contrastOf(answer);
        return high && *high >= 4.5;
    })) << (high ? *high : 0)
        << ":1 at high contrast";
    ASSERT_TRUE(high);
    std::optional<double> normal;
    copy.portalSays("org.freedesktop.appearance", "contrast", QVariant::fromValue(0u));
    EXPECT_TRUE(test::waitUntil([&] {
        normal = copy.contrastOf(answer);
        return normal && *normal <= *high - 1;
    })) << (normal ? *normal : 0)
        << ":1 after, against " << *high << ":1 at high contrast";
}

}  // namespace
}  // namespace quillfen
