#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>

#include <algorithm>
#include <functional>
#include <map>

#include "ManagedWindow.h"
#include "Mind/MindConnection.h"
#include "UI/DevInspectView.h"
#include "UI/InspectModel.h"
#include "UI/InspectView.h"
#include "UI/MirrorModel.h"
#include "UI/MirrorPanel.h"
#include "UI/OnboardingScreen.h"
#include "UI/PanelModel.h"
#include "UI/PopoverWindow.h"
#include "UI/SettingsModel.h"
#include "UI/SettingsView.h"
#include "WindowChrome.h"
#include "support/Contrast.h"
#include "support/DesktopSession.h"
#include "support/FixedClock.h"
#include "support/QtTestSupport.h"
#include "support/SteppedMotion.h"

namespace quillfen {
namespace {

// Every control Tab could reach in the window as it stands, as a person reads them: from the
// top, and along a line from the left.
std::vector<QWidget*> inReadingOrder(const QWidget& window) {
    std::vector<std::pair<std::pair<int, int>, QWidget*>> found;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isVisible() || !w->isEnabled()) continue;
        const QPoint at = w->mapTo(&window, QPoint(0, 0));
        found.push_back({{at.y(), at.x()}, w});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QWidget*> order;
    for (const auto& [at, w] : found)
        order.push_back(w);
    return order;
}

std::vector<std::string> namesOf(const std::vector<QWidget*>& controls) {
    std::vector<std::string> names;
    for (const QWidget* c : controls)
        names.push_back((c->objectName() + " " + c->property("text").toString()).trimmed().toStdString());
    return names;
}

// The window after each press of Tab, from the focus as it stands until it comes round.
struct TabLook {
    QWidget* focused;
    std::map<const QWidget*, QRect> places;
};
std::vector<TabLook> walkWithTab(QWidget& window, const std::vector<QWidget*>& controls) {
    auto look = [&] {
        TabLook now{QApplication::focusWidget(), {}};
        for (const QWidget* c : controls)
            now.places[c] = QRect(c->mapTo(&window, QPoint(0, 0)), c->size());
        return now;
    };
    std::vector<TabLook> looks{look()};
    for (std::size_t press = 0; press <= controls.size(); ++press) {
        EXPECT_TRUE(test::pressKey(window, "Tab"));
        looks.push_back(look());
        auto seen = [&](const TabLook& l) { return l.focused == looks.back().focused; };
        if (std::any_of(looks.begin(), looks.end() - 1, seen)) break;
    }
    return looks;
}

std::vector<QWidget*> stopsOf(const std::vector<TabLook>& looks) {
    std::vector<QWidget*> stops;
    for (const TabLook& l : looks)
        if (std::find(stops.begin(), stops.end(), l.focused) == stops.end() && l.places.count(l.focused) != 0)
            stops.push_back(l.focused);
    return stops;
}

// How many pixels around a control change by 3:1 or more as it takes the focus from the
// keyboard, against its look with the window itself holding the focus: both pictures with the
// control where taking the focus scrolled it.
int ringAround(QWidget& window, QWidget& control) {
    control.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QRect place(control.mapTo(&window, QPoint(0, 0)), control.size());
    const QImage focused = window.grab().toImage();
    window.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (QRect(control.mapTo(&window, QPoint(0, 0)), control.size()) != place) return -1;
    const QImage unfocused = window.grab().toImage();
    return test::changesAtThreeToOne(unfocused, focused, place.adjusted(-4, -4, 4, 4)).pixels;
}

// From a window just opened, Tab reaches every control once, in reading order, and each shows
// a ring: around it, as many pixels changed by 3:1 or more as its outline has.
void expectTabInReadingOrderWithARingOnEach(QWidget& window) {
    ASSERT_TRUE(test::spinUntil([&] {
        return QApplication::activeWindow() == &window || QApplication::activePopupWidget() == &window;
    }));
    ASSERT_TRUE(test::settleDesktop(window));
    std::vector<QWidget*> expected = inReadingOrder(window);
    // A window opens on its first control, where it had one as it opened: a view that scrolls, a
    // stop before it, comes round after the last.
    if (!expected.empty() && qobject_cast<QAbstractScrollArea*>(expected.front()) != nullptr &&
        std::find(expected.begin() + 1, expected.end(), QApplication::focusWidget()) != expected.end())
        std::rotate(expected.begin(), expected.begin() + 1, expected.end());
    const std::vector<TabLook> looks = walkWithTab(window, expected);
    EXPECT_EQ(namesOf(stopsOf(looks)), namesOf(expected)) << "Tab, from the window as it opened";
    std::vector<std::string> faint;
    for (QWidget* control : stopsOf(looks)) {
        const int ring = ringAround(window, *control);
        if (ring < 2 * (control->width() + control->height()))
            faint.push_back(namesOf({control}).front() + ": " + std::to_string(ring));
    }
    EXPECT_EQ(faint, std::vector<std::string>{}) << "rings of too few pixels";
}

// Each step as it opens, and as a person on the keyboard arrives at it from the step before:
// there too the focus starts at the top of the step, not at the way on at its foot.
TEST(FocusRing, TabWalksEachStepOfTheFirstStartInReadingOrderWithARingOnEachControl) {
    for (OnboardingBeat beat : kAllOnboardingBeats) {
        SCOPED_TRACE("step " + std::to_string(OnboardingBeats::rawValue(beat)));
        test::SteppedMotion motion;
        auto open = [&](ManagedWindow& slot, OnboardingBeat at) {
            auto model = std::make_unique<OnboardingModel>(
                at, OnboardingModel::Entry::firstRun, test::FixedClock(test::at("2026-01-05T14:03:00Z")));
            // Both own words open and written: their fields and the way on are controls too.
            model->setDayIsCustom(true);
            model->setDayCustom("a long Monday");
            model->setMoveCustomOn(true);
            model->setMoveCustom("walk to the river");
            slot.present([&] {
                return makeWindow(new OnboardingScreen(std::move(model), nullptr, motion.driver),
                                  WindowChrome::onboarding());
            });
            return slot.window();
        };
        ManagedWindow opened("onboarding");
        expectTabInReadingOrderWithARingOnEach(*open(opened, beat));

        const auto before = OnboardingBeats::previous(beat);
        if (!before) continue;
        ManagedWindow arriving("onboarding");
        QWidget* window = open(arriving, *before);
        ASSERT_TRUE(test::spinUntil([&] { return QApplication::activeWindow() == window; }));
        ASSERT_TRUE(test::pressKey(*window, "Tab"));
        window->findChild<OnboardingScreen*>()->model().advance();
        const auto expected = inReadingOrder(*window);
        EXPECT_EQ(namesOf(stopsOf(walkWithTab(*window, expected))), namesOf(expected))
            << "Tab, from the step before";
    }
}

TEST(FocusRing, TabWalksTheRhythmSettingsAndPanelWindowsInReadingOrderWithARingOnEachControl) {
    struct Models {
        test::SteppedMotion motion;
        test::FixedClock clock{test::at("2026-03-04T15:20:00Z")};
        InspectModel inspect{clock.now()};
        MirrorModel mirror;
        SettingsModel settings;
        PanelModel panel;
    };
    auto nudge = [](PanelModel& panel, bool grounding) {
        NudgeCopy n;
        n.panelLineOne = "Third long afternoon this week.";
        n.primaryButton = "Step outside";
        n.dismissButton = "Not now";
        panel.setStaticRender(true);
        panel.setNudge(n);
        panel.setAskPhase(AskPhase::expanding);
        if (grounding) panel.setActiveIntervention(InPanelInterventionKind::grounding543);
    };
    const struct {
        const char* name;
        std::function<QWidget*(Models&)> window;  // none: the panel, as the model stands
        std::function<void(Models&)> prepare;
    } cases[] = {
        {"rhythm, with a reconnect and, later, a sensing note",
         [](Models& m) {
             m.mirror.setMindConnection(MindConnection::needsConnection);
             return makeWindow(new MirrorPanel(m.mirror, m.inspect, {[] {}, [] {}, [] {}}, m.clock, nullptr,
                                               m.motion.driver),
                               WindowChrome::rhythm(false));
         },
         [](Models& m) {
             m.inspect.setSensingNotes({{"I can't see when you step away.", "sudo apt install xprintidle"}});
         }},
        {"rhythm, while it may speak, with a sensing note",
         [](Models& m) {
             return makeWindow(new InspectView(m.inspect, m.clock), WindowChrome::rhythm(false));
         },
         [](Models& m) {
             m.inspect.setSensingNotes({{"I can't see when you step away.", "sudo apt install xprintidle"}});
         }},
        {"rhythm, the developer's",
         [](Models& m) {
             return makeWindow(new DevInspectView(m.inspect, m.clock, nullptr, m.motion.driver),
                               WindowChrome::rhythm(true));
         },
         [](Models&) {}},
        {"settings",
         [](Models& m) {
             return makeWindow(new SettingsView(m.settings, nullptr, m.motion.driver),
                               WindowChrome::settings());
         },
         [](Models&) {}},
        {"panel, calm", nullptr, [](Models& m) { m.panel.setObserveOnly(false); }},
        {"panel, a nudge", nullptr, [&](Models& m) { nudge(m.panel, false); }},
        {"panel, the grounding", nullptr, [&](Models& m) { nudge(m.panel, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Models m;
        if (!c.window) {
            c.prepare(m);
            PopoverWindow popover(m.panel, std::nullopt, m.motion.driver);
            popover.showAt(std::nullopt);
            expectTabInReadingOrderWithARingOnEach(popover);
            continue;
        }
        ManagedWindow slot(c.name);
        slot.present([&] { return c.window(m); });
        c.prepare(m);
        expectTabInReadingOrderWithARingOnEach(*slot.window());
    }
}

}  // namespace
}  // namespace quillfen
