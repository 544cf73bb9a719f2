/*
 * Tests ManagedWindow as a slot that builds a window through a given function, showing it on the
 * live desktop and handling focus, minimising and closing. present() reports whether it built a
 * window (create) or showed the slot's window again (reuseShow). A close leaves the slot live but
 * hidden and frees the widget, and dispose() empties it. The tests wait on the desktop with
 * spinUntil and settleDesktop before they check, because showing, moving and activating happen
 * asynchronously.
 */
#include "ManagedWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include "UI/InspectModel.h"
#include "UI/MirrorModel.h"
#include "UI/MirrorPanel.h"
#include "UI/SettingsModel.h"
#include "UI/SettingsView.h"
#include "WindowChrome.h"
#include "support/DesktopSession.h"
#include "support/FixedClock.h"
#include "support/QtTestSupport.h"
#include "support/SteppedMotion.h"

namespace quillfen {
namespace {

// Counts each call in `builds`, so a test can tell a rebuilt window from one that was shown again.
QWidget* makeWindow(int& builds) {
    ++builds;
    auto* window = new QWidget;
    window->resize(120, 90);
    return window;
}

TEST(ManagedWindow, TheCloseButtonHidesAndReleasesTheWindowAndReopeningBuildsItWhereItStood) {
    ManagedWindow slot("rhythm");
    int builds = 0;
    auto build = [&] { return makeWindow(builds); };
    // A slot that has never held a window builds one.
    EXPECT_EQ(slot.present(build), WindowSlotAction::create);
    ASSERT_TRUE(test::spinUntil([&] { return slot.window() && slot.window()->isVisible(); }));
    slot.window()->move(40, 50);
    ASSERT_TRUE(test::spinUntil([&] { return slot.window()->pos() == QPoint(40, 50); }));
    const QPoint placed = slot.window()->pos();

    QPointer<QWidget> closed = slot.window();
    closed->close();
    // Closing hides the window but keeps the slot live, which is why the next present() reports
    // reuseShow rather than create.
    EXPECT_EQ(slot.slot().state, WindowSlotState::live(false));
    // The QPointer goes null only once the widget is deleted, so this waits until the closed
    // window has actually been released.
    EXPECT_TRUE(test::spinUntil([&] { return closed.isNull(); })) << "a closed window is released";

    // The widget is gone, so this present() builds a second one (builds becomes 2) but still
    // reports reuseShow and puts it back at the position recorded before the close.
    EXPECT_EQ(slot.present(build), WindowSlotAction::reuseShow);
    EXPECT_EQ(builds, 2);
    ASSERT_TRUE(test::spinUntil([&] { return slot.window() && slot.window()->isVisible(); }));
    EXPECT_TRUE(test::spinUntil([&] { return slot.window()->pos() == placed; }));

    // Shown again while open: nothing is built.
    EXPECT_EQ(slot.present(build), WindowSlotAction::reuseShow);
    EXPECT_EQ(builds, 2);
    // Only dispose() returns the slot to empty, so the present() after it reports create and
    // builds a third window.
    slot.dispose();
    EXPECT_EQ(slot.slot().state, WindowSlotState::empty());
    EXPECT_EQ(slot.present(build), WindowSlotAction::create);
    EXPECT_EQ(builds, 3);
}

// Shown with Focus::leaveFocus, the pane must not take activation from the window that already has
// it.
TEST(ManagedWindow, AWindowShownWithoutFocusLeavesTheActiveWindowActive) {
    ManagedWindow asked("settings"), pane("desktop pane");
    int builds = 0;
    asked.present([&] { return makeWindow(builds); });
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == asked.window(); }));
    pane.present([&] { return makeWindow(builds); }, {}, ManagedWindow::Focus::leaveFocus);
    ASSERT_TRUE(test::spinUntil([&] { return pane.window() && pane.window()->windowHandle()->isExposed(); }));
    // Waiting for the desktop to settle gives a late activation of the pane time to happen before
    // the active window is checked.
    ASSERT_TRUE(test::settleDesktop(*pane.window()));
    EXPECT_EQ(QApplication::activeWindow(), asked.window());
}

// Opened again (a second start of the application, a click on the stone), a window the user
// minimised comes back in front.
TEST(ManagedWindow, AMinimisedWindowOpenedAgainComesBackActive) {
    ManagedWindow slot("rhythm");
    int builds = 0;
    slot.present([&] { return makeWindow(builds); });
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == slot.window(); }));
    slot.window()->showMinimized();
    // Waits until the minimise has taken effect, so present() really acts on a minimised window.
    ASSERT_TRUE(test::spinUntil([&] { return !slot.window()->windowHandle()->isExposed(); }));

    EXPECT_EQ(slot.present([&] { return makeWindow(builds); }), WindowSlotAction::reuseShow);
    EXPECT_TRUE(test::spinUntil(
        [&] { return !slot.window()->isMinimized() && QApplication::activeWindow() == slot.window(); }));
    // The minimised widget was still alive, so it is restored and activated without being rebuilt.
    EXPECT_EQ(builds, 1);
}

TEST(ManagedWindow, AViewThatHasNotArrivedOpensNothingAndLeavesTheSlotEmpty) {
    ManagedWindow slot("onboarding");
    // A build function that returns nullptr leaves the slot with no window.
    slot.present([] { return nullptr; });
    EXPECT_EQ(slot.window(), nullptr);
    EXPECT_FALSE(slot.slot().hasWindow());
}

// A control with a use of its own for Escape.
class TakesEscape final : public QWidget {
protected:
    // Accepting Escape keeps the key from reaching the window's own Escape handling, so a window
    // holding this control stays open.
    void keyPressEvent(QKeyEvent* event) override { event->setAccepted(event->key() == Qt::Key_Escape); }
};

// As the desktop's own dialogs do, wherever the focus is; a control that uses Escape keeps it.
TEST(ManagedWindow, EscapeClosesTheRhythmAndSettingsWindowsUnlessAControlTakesIt) {
    test::SteppedMotion motion;
    InspectModel inspect{test::at("2026-03-04T15:20:00Z")};
    MirrorModel mirror;
    SettingsModel settings;
    auto settingsWindow = [&] {
        return makeWindow(new SettingsView(settings, nullptr, motion.driver), WindowChrome::settings());
    };
    auto rhythmWindow = [&] {
        return makeWindow(
            new MirrorPanel(mirror, inspect, {[] {}, [] {}, {}},
                            test::FixedClock(test::at("2026-03-04T15:20:00Z")), nullptr, motion.driver),
            WindowChrome::rhythm(false));
    };
    auto takingEscape = [] {
        auto* content = new TakesEscape;
        content->setFocusPolicy(Qt::StrongFocus);
        return makeWindow(content, WindowChrome::settings());
    };
    const struct {
        const char* name;
        std::function<QWidget*()> window;
        const char* keys;  // before Escape
        bool closes;
    } cases[] = {
        {"settings, nothing focused", settingsWindow, nullptr, true},
        {"settings, on a switch", settingsWindow, "Tab", true},
        {"rhythm, nothing focused", rhythmWindow, nullptr, true},
        {"rhythm, on its Quit", rhythmWindow, "shift+Tab", true},
        {"a control that takes Escape", takingEscape, "Tab", false},
    };
    // What the test waits on to know each key has been handled: a closed window is released, and
    // its X window goes with it.
    QWidget stays;
    stays.setGeometry(0, 0, 40, 40);
    stays.show();
    ASSERT_TRUE(test::settleDesktop(stays));
    // Each case uses its own slot, so a window closed in one case cannot affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManagedWindow slot(c.name);
        slot.present(c.window);
        QPointer<QWidget> window = slot.window();
        ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == window; }));
        // keys, when given, move the focus to a control before Escape is pressed.
        ASSERT_TRUE(c.keys == nullptr || test::pressKey(*window, c.keys));
        ASSERT_TRUE(test::pressKey(stays, "Escape"));
        // The slot's visibility must agree with the widget's, and a window that was freed counts
        // as not visible.
        EXPECT_EQ(slot.slot().isVisible(), !c.closes);
        EXPECT_EQ(window && window->isVisible(), !c.closes);
    }
}

}  // namespace
}  // namespace quillfen
