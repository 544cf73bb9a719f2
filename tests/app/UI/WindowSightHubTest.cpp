/*
 * Checks a hub that tells each followed window whether it can be seen, from the screens being off,
 * the session being locked, an installed source's word for that window, and a wait on a stepped
 * clock that pointer entry and activation restart. The parameterised stories replay a list of
 * happenings on one created window, each with the state expected after it. Each story checks that
 * the callback reported every change, and never the same state twice running. Once the
 * subscription is dropped, the source must follow nothing and the stepped driver must hold no
 * pending wait. Two further tests cover a source installed after a window is already followed, and
 * a widget's VisibilityWatch fed by the hub.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "UI/VisibilityWatch.h"
#include "UI/WindowSightHub.h"
#include "support/FakeWindowSight.h"
#include "support/QtTestSupport.h"
#include "support/SteppedMotion.h"

namespace quillfen {
namespace {

// What happens to a window, and to the desktop around it.
enum class Happening {
    screensOff,
    screensOn,
    locked,
    unlocked,
    sourceHides,
    sourceShows,
    pointerEnters,
    pointerLeaves,
    activated,
    deactivated,
    aMinutePasses,
    twoMinutesPass,
};

// One step of a story: the happening, then the seen state expected once it has been delivered.
struct Moment {
    Happening happening;
    bool seenAfter;
};

struct HubStory {
    const char* name;
    // Whether a source is installed at all, and whether it tells covering.
    bool installed;
    // Passed to the fake source's constructor; in the stories where it is false, three idle
    // minutes rest the window, and where it is true they never do.
    bool tellsCovering;
    std::vector<Moment> moments;
};

// Lets gtest print a failing parameter by its story name rather than as raw bytes.
void PrintTo(const HubStory& story, std::ostream* os) {
    *os << story.name;
}

// A window away from where the offscreen pointer stands, so that it starts with the pointer off it.
struct FollowedWindow {
    QWindow window;
    FollowedWindow() {
        window.setGeometry(300, 300, 200, 100);
        // create() gives the window a native handle, so that winId() names it when a story tells
        // the source to hide or show it.
        window.create();
    }
    void send(QEvent::Type type) {
        if (type == QEvent::Enter) {
            // Local point (10,10) plus the geometry's origin (300,300) gives the screen point
            // (310,310), which lies inside the window.
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(310, 310));
            QCoreApplication::sendEvent(&window, &enter);
        } else if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
            // The focus events carry the reason that window activation uses, so the hub sees them
            // as activation and deactivation.
            QFocusEvent focus(type, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(&window, &focus);
        } else {
            // Leave and any other type are sent as bare events.
            QEvent event(type);
            QCoreApplication::sendEvent(&window, &event);
        }
    }
};

class WindowSightHubStory : public ::testing::TestWithParam<HubStory> {};

TEST_P(WindowSightHubStory, TellsWhetherTheWindowCanBeSeen) {
    const auto& story = GetParam();
    test::SteppedMotion motion;
    WindowSightHub hub(motion.driver);
    test::FakeWindowSight source(story.tellsCovering);
    // Without install the source is never consulted, so the last story's sourceHides leaves the
    // window seen.
    if (story.installed) hub.install(&source);
    FollowedWindow followed;
    std::vector<bool> heard;
    // follow hands back the initial state together with a subscription; every later change is
    // appended to heard.
    auto following = hub.follow(followed.window, [&](bool seen) { heard.push_back(seen); });
    EXPECT_TRUE(following.seen) << "a window just shown counts as seen";
    // Tracks the last expected state, starting from the true that follow reported.
    bool seen = true;
    for (std::size_t i = 0; i < story.moments.size(); ++i) {
        const auto& [happening, seenAfter] = story.moments[i];
        SCOPED_TRACE("moment " + std::to_string(i));
        switch (happening) {
            case Happening::screensOff:
                hub.setScreensOff(true);
                break;
            case Happening::screensOn:
                hub.setScreensOff(false);
                break;
            case Happening::locked:
                hub.setSessionLocked(true);
                break;
            case Happening::unlocked:
                hub.setSessionLocked(false);
                break;
            case Happening::sourceHides:
                source.set(followed.window.winId(), false);
                break;
            case Happening::sourceShows:
                source.set(followed.window.winId(), true);
                break;
            case Happening::pointerEnters:
                followed.send(QEvent::Enter);
                break;
            case Happening::pointerLeaves:
                followed.send(QEvent::Leave);
                break;
            case Happening::activated:
                followed.send(QEvent::FocusIn);
                break;
            case Happening::deactivated:
                followed.send(QEvent::FocusOut);
                break;
            case Happening::aMinutePasses:
                motion.advance(60);
                break;
            case Happening::twoMinutesPass:
                motion.advance(120);
                break;
        }
        // Only a moment whose expected state differs from the last one inspects the callback. For
        // example, after screensOff gives false, locked also expects false, so nothing is checked
        // there; a stray repeat is caught by the check after the loop.
        if (seenAfter != seen) {
            ASSERT_FALSE(heard.empty()) << "no change heard";
            EXPECT_EQ(heard.back(), seenAfter);
            seen = seenAfter;
        }
    }
    // Each change was heard once.
    for (std::size_t i = 1; i < heard.size(); ++i)
        EXPECT_NE(heard[i], heard[i - 1]);

    // Dropping the subscription ends the following, so the source must stop following the window
    // and any running wait must have been cancelled with it.
    following.subscription.reset();
    EXPECT_FALSE(source.followed());
    EXPECT_TRUE(motion.driver.idle()) << "a wait outlived the window's following";
}

using H = Happening;

// Each story's test is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Stories, WindowSightHubStory,
    ::testing::Values(
        HubStory{"screensOffAndTheLockEachHideEveryWindow",
                 true,
                 true,
                 {{H::screensOff, false},
                  {H::locked, false},
                  {H::screensOn, false},
                  {H::unlocked, true},
                  {H::locked, false},
                  {H::unlocked, true}}},
        HubStory{"theSourcesWordHoldsThroughTheLock",
                 true,
                 true,
                 {{H::sourceHides, false}, {H::locked, false}, {H::unlocked, false}, {H::sourceShows, true}}},
        HubStory{"whereTheDesktopTellsCoveringTimeNeverRestsAWindow",
                 true,
                 true,
                 {{H::twoMinutesPass, true},
                  {H::twoMinutesPass, true},
                  {H::pointerLeaves, true},
                  {H::twoMinutesPass, true},
                  {H::twoMinutesPass, true}}},
        HubStory{"elsewhereAWindowNobodyLooksAtRestsAfterThreeMinutes",
                 true,
                 false,
                 {{H::twoMinutesPass, true}, {H::aMinutePasses, false}, {H::twoMinutesPass, false}}},
        HubStory{"thePointerComingOverItWakesItAndGoingAwayStartsTheWaitAgain",
                 true,
                 false,
                 {{H::twoMinutesPass, true},
                  {H::aMinutePasses, false},
                  {H::pointerEnters, true},
                  {H::twoMinutesPass, true},
                  {H::twoMinutesPass, true},
                  {H::pointerLeaves, true},
                  {H::twoMinutesPass, true},
                  {H::aMinutePasses, false}}},
        HubStory{"activationWakesItAndTheWaitStartsWhenAnotherIsActivated",
                 true,
                 false,
                 {{H::twoMinutesPass, true},
                  {H::aMinutePasses, false},
                  {H::activated, true},
                  {H::deactivated, true},
                  {H::twoMinutesPass, true},
                  {H::activated, true},
                  {H::deactivated, true},
                  {H::twoMinutesPass, true},
                  {H::aMinutePasses, false}}},
        HubStory{
            "withNoSourceAnsweringTheRuleStillHolds",
            true,
            false,
            {{H::locked, false}, {H::unlocked, true}, {H::twoMinutesPass, true}, {H::aMinutePasses, false}}},
        HubStory{"beforeAnythingIsInstalledItTellsNothingOfItsOwn",
                 false,
                 false,
                 {{H::twoMinutesPass, true}, {H::twoMinutesPass, true}, {H::sourceHides, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A source installed once windows are open follows them from then on, and its own rule with it.
TEST(WindowSightHub, FollowsTheWindowsOpenAlreadyAtASourceInstalledLater) {
    test::SteppedMotion motion;
    WindowSightHub hub(motion.driver);
    FollowedWindow followed;
    std::vector<bool> heard;
    // The window is followed before any source exists, so the install below must pick it up.
    auto following = hub.follow(followed.window, [&](bool seen) { heard.push_back(seen); });
    test::FakeWindowSight source(true);
    hub.install(&source);
    // The source's word alone turns the already-followed window unseen: heard becomes {false}.
    source.set(followed.window.winId(), false);
    EXPECT_EQ(heard, std::vector<bool>{false});
    // Uninstalling drops the source's false, so the window is reported seen again: {false, true}.
    hub.uninstall();
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    source.set(followed.window.winId(), true);
    // After uninstalling, the source no longer follows the window, so the set above has nothing to
    // reach.
    EXPECT_FALSE(source.followed());
}

// A widget's watch hears the hub once its window is shown: the window manager's word and the
// screens' rest it as Qt's own events do.
TEST(WindowSightHub, AWidgetsWatchRestsWhileTheHubSaysItsWindowIsUnseen) {
    test::SteppedMotion motion;
    WindowSightHub hub(motion.driver);
    test::FakeWindowSight source(true);
    hub.install(&source);
    QWidget window;
    window.setGeometry(40, 40, 200, 120);
    QWidget inside(&window);
    inside.setGeometry(10, 10, 50, 50);
    std::vector<bool> heard;
    // The watch takes the hub, so the hub's word reaches the child widget through its top-level
    // window.
    VisibilityWatch watch(
        inside, [&](bool seen) { heard.push_back(seen); }, hub);
    window.show();
    // Showing is asynchronous, so the event loop spins until the watch first reports seen.
    ASSERT_TRUE(test::spinUntil([&] { return watch.seen(); }));
    source.set(window.windowHandle()->winId(), false);
    EXPECT_FALSE(watch.seen());
    source.set(window.windowHandle()->winId(), true);
    EXPECT_TRUE(watch.seen());
    hub.setSessionLocked(true);
    EXPECT_FALSE(watch.seen());
    hub.setSessionLocked(false);
    // True when shown, false then true from the source, false on lock, true on unlock.
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false, true}));
    // Moved wholly off the screens, it is drawn for nobody.
    window.move(-5000, -5000);
    // Moving the window off every screen hides it through Qt's own events, with no word from the
    // hub.
    EXPECT_TRUE(test::spinUntil([&] { return !watch.seen(); }));
    window.move(40, 40);
    EXPECT_TRUE(test::spinUntil([&] { return watch.seen(); }));
}

}  // namespace
}  // namespace quillfen
