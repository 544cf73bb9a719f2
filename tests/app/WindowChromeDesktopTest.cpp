#include <signal.h>

#include <gtest/gtest.h>

#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <sstream>

#include "DesktopEntry.h"
#include "ManagedWindow.h"
#include "UI/MossToggle.h"
#include "UI/SettingsView.h"
#include "UI/Theme.h"
#include "WindowChrome.h"
#include "support/AccessibilityBus.h"
#include "support/DesktopEntryValidation.h"
#include "support/DesktopSession.h"
#include "support/PersonsScreen.h"
#include "support/QtTestSupport.h"

namespace quillfen {
namespace {

std::string describe(const std::vector<test::FramedWindow>& windows) {
    std::ostringstream out;
    for (const auto& w : windows)
        out << " \"" << w.title << "\" " << w.frame.x() << "," << w.frame.y() << " " << w.frame.width() << "x"
            << w.frame.height() << ";";
    return out.str();
}

// What a person moves to: a button, a switch, and whatever else takes the focus, as a view that
// scrolls does for the keys that scroll it.
bool isControl(const test::AccessibleNode& node) {
    return node.role.find("button") != std::string::npos || node.role == "check box" ||
           node.role == "switch" || node.has("focusable");
}

// Once the application shows a window titled `title` (any, without one), its windows have their
// frames inside the work area; each control a reader can move to in the active one lies inside the
// work area and that window's frame once it has the focus, scrolled into view where need be.
void expectEveryWindowAndButtonInside(const test::TraylessDesktop& desktop, const test::ChildProcess& app,
                                      const std::map<std::string, std::string>& env,
                                      const std::optional<std::string>& title) {
    const QRect area = desktop.workArea();
    std::vector<test::FramedWindow> shown;
    const bool inside = test::waitUntil([&] {
        shown = desktop.windowsOf(app.pid());
        const bool titled = std::any_of(shown.begin(), shown.end(),
                                        [&](const auto& w) { return !title || w.title == *title; });
        return titled &&
               std::all_of(shown.begin(), shown.end(), [&](const auto& w) { return area.contains(w.frame); });
    });
    EXPECT_TRUE(inside) << "work area " << area.x() << "," << area.y() << " " << area.width() << "x"
                        << area.height() << ", windows" << describe(shown);
    // The window just opened is the active one; the others cannot take the focus.
    std::optional<test::AccessibleNode> tree;
    const test::AccessibleNode* window = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        tree = test::readAccessibleTree(app.pid(), env);
        window = nullptr;
        if (tree)
            for (const auto& child : tree->children)
                if (child.has("active") && (!title || child.name == *title)) window = &child;
        return window && window->find([](const auto& n) { return isControl(n) && n.has("visible"); });
    }));
    // The reader is handed places in the toolkit's own units: the window's width in both tells
    // how many pixels one is.
    auto shownActive = shown.end();
    ASSERT_TRUE(test::waitUntil([&] {
                    shown = desktop.windowsOf(app.pid());
                    shownActive =
                        std::find_if(shown.begin(), shown.end(), [](const auto& w) { return w.active; });
                    return shownActive != shown.end() && (!title || shownActive->title == *title);
                }) &&
                window->extents)
        << describe(shown);
    const double pixels = double(shownActive->client.width()) / (*window->extents)[2];
    std::vector<std::string> controls;
    window->visit([&](const test::AccessibleNode& n) {
        if (isControl(n) && n.has("visible") && n.has("focusable") && n.has("enabled"))
            controls.push_back(n.path);
    });
    for (const std::string& path : controls) {
        const auto focused = test::readAccessibleTree(app.pid(), env, path);
        const test::AccessibleNode* control =
            focused ? focused->find([&](const auto& n) { return n.path == path; }) : nullptr;
        ASSERT_NE(control, nullptr) << path;
        SCOPED_TRACE(control->role + " \"" + control->name + "\" at " + path);
        ASSERT_TRUE(control->has("focused") && control->extents);
        const auto& e = *control->extents;
        const QRect place =
            QRectF(e[0] * pixels, e[1] * pixels, e[2] * pixels, e[3] * pixels).toAlignedRect();
        EXPECT_TRUE(area.contains(place) && shownActive->frame.contains(place))
            << place.x() << "," << place.y() << " " << place.width() << "x" << place.height() << " in"
            << describe(shown);
    }
}

class WindowChromeOnAScreen : public ::testing::TestWithParam<test::PersonsScreen> {};

// Every window of the application fits the screen it opens on, at any scale and text size: where
// its size is more than the work area holds, it opens at what fits, its frame inside the work area,
// and its content scrolls, each control reached by moving the focus to it. On each screen: the
// first start's window, and past it the rhythm window in both its forms (the mirror while the
// application only observes, what it sees while it may speak) and the settings the menu entry's
// action opens.
TEST_P(WindowChromeOnAScreen, EveryWindowAndEveryButtonLiesInsideTheWorkAreaOfTheScreenItOpensOn) {
    const test::PersonsScreen& s = GetParam();
    test::TestHome home;
    test::TraylessDesktop desktop(s.screen);
    ASSERT_EQ(desktop.problem(), "");
    test::PrivateBus bus;
    test::AccessibilityBus a11y(bus, desktop.display());
    ASSERT_EQ(a11y.problem(), "");
    std::ostringstream portal;
    portal << R"({"settings": [["org.gnome.desktop.interface", "text-scaling-factor", "d", )" << s.textScale
           << "]]}";
    test::DbusMock settings(bus, "settings_portal", portal.str());
    auto env = desktop.childEnvironment();
    env.insert(s.environment.begin(), s.environment.end());
    env["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SYSTEM_BUS_ADDRESS"] = bus.address();
    env["TAVRYN_LOCATION_MODE"] = "none";
    {
        test::ChildProcess app({QUILLFEN_BINARY}, env);
        expectEveryWindowAndButtonInside(desktop, app, env, std::nullopt);
    }
    ASSERT_TRUE(home.keepAPromise());
    for (const bool observeOnly : {false, true}) {
        SCOPED_TRACE(observeOnly ? "the mirror" : "what it sees, while it may speak");
        env["TAVRYN_OBSERVE_ONLY"] = observeOnly ? "1" : "0";
        test::ChildProcess app({QUILLFEN_BINARY}, env);
        expectEveryWindowAndButtonInside(desktop, app, env, "Tavryn, your rhythm");
        if (observeOnly) {
            test::ChildProcess start(
                test::execOf(*DesktopEntry::text(QUILLFEN_BINARY), "[Desktop Action settings]"), env);
            EXPECT_TRUE(start.waitForExit(test::kPatience));
            expectEveryWindowAndButtonInside(desktop, app, env, "Tavryn, settings");
        }
        kill(app.pid(), SIGTERM);
        EXPECT_TRUE(app.waitForExit(test::kPatience));
    }
}

// 1366 x 768 under a top bar; 1920 x 1080 at twice the scale, as Qt is asked for it and as GNOME
// sets it (its text-scaling-factor 1); and with GNOME's Large Text, whose Xft.dpi is 144.
INSTANTIATE_TEST_SUITE_P(
    Screens, WindowChromeOnAScreen,
    ::testing::ValuesIn(test::personsScreens({{"TwiceTheScaleAsGnomeSetsIt", {1920, 1080, 64, 192}, {}}})),
    [](const auto& info) { return std::string(info.param.name); });

// With the largest text a desktop offers, the settings are taller than this desktop's screen: they
// open at what its work area holds, framed inside it, and reopen inside it from wherever they were
// closed; each switch, past the window's edge, comes into view as it takes the focus.
TEST(WindowChrome, TheSettingsOnAScreenSmallerThanThemFitItAndScrollEachSwitchIntoViewAsItTakesTheFocus) {
    struct LookRestored {
        ~LookRestored() { Theme::setLook({}); }
    } restored;
    for (const double textScale : {2.5, 3.0}) {
        SCOPED_TRACE(textScale);
        Theme::setLook({textScale, false});
        SettingsModel model;
        ManagedWindow slot("settings");
        const auto build = [&] { return makeWindow(new SettingsView(model), WindowChrome::settings()); };
        slot.present(build);
        const QRect area = slot.window()->screen()->availableGeometry();
        ASSERT_GT(slot.window()->findChild<SettingsView*>()->sizeHint().height(), area.height());
        // The frame as the window manager draws it (the session's screen is at scale 1, its pixels
        // the toolkit's points): Qt keeps a widget's frame from the last move the window system
        // reported, and one reported before openbox framed the window leaves it none.
        std::optional<test::FramedWindow> shown;
        const auto framedInside = [&] {
            shown = test::shownWindow(*slot.window());
            return slot.window()->isActiveWindow() && shown && shown->frame != shown->client &&
                   area.contains(shown->frame);
        };
        ASSERT_TRUE(test::spinUntil(framedInside)) << (shown ? describe({*shown}) : "not shown");
        const QWidget* view = slot.window()->findChild<QScrollArea*>("windowScroll")->viewport();
        for (MossToggle* toggle : slot.window()->findChildren<MossToggle*>()) {
            toggle->setFocus(Qt::TabFocusReason);
            EXPECT_TRUE(view->rect().contains(QRect(toggle->mapTo(view, QPoint()), toggle->size())))
                << toggle->objectName().toStdString();
        }
        slot.window()->move(area.bottomRight() - QPoint(20, 20));
        ASSERT_TRUE(test::spinUntil([&] {
            shown = test::shownWindow(*slot.window());
            return shown && !area.contains(shown->frame);
        }));
        slot.hide();
        slot.present(build);
        EXPECT_TRUE(test::spinUntil(framedInside)) << (shown ? describe({*shown}) : "not shown");
    }
}

}  // namespace
}  // namespace quillfen
