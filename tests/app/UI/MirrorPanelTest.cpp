/*
 * Tests MirrorPanel through a Mirror fixture that owns a fixed time, an InspectModel, a
 * MirrorModel, a stepped motion driver and a count of reconnects. Each test builds a panel with a
 * chosen set of footer and reconnect actions, settles it to a size, and finds children by object
 * name. It then checks their text, visibility, positions and paint counts. The model is changed
 * either before building or while the panel is alive, so the panel must follow model changes as
 * they happen. The later tests step the motion driver to check the stone's breathing, its
 * repaints, and its rest while unseen.
 */
#include "UI/MirrorPanel.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>

#include "UI/InspectModel.h"
#include "UI/MirrorModel.h"
#include "UI/StoneBeing.h"
#include "UI/Theme.h"
#include "support/FixedClock.h"
#include "support/PaintCounter.h"
#include "support/QtTestSupport.h"
#include "support/SteppedMotion.h"
#include "support/TextFits.h"
#include "support/WidgetTree.h"

namespace quillfen {
namespace {

using test::at;
using test::child;
using test::shown;
using test::textOf;

// The panel's clock closure and reconnect action capture `this`, so a Mirror must outlive every
// panel it makes; each test declares `m` before `panel` for that reason.
struct Mirror {
    // One fixed moment, handed both to InspectModel and to the panel's clock, so the panel reads
    // no real time.
    TimePoint now = at("2026-03-04T15:20:00Z");
    InspectModel inspect{now};
    MirrorModel model;
    test::SteppedMotion motion;
    // Counts calls to the reconnect action; it moves only when the panel's reconnect button is
    // clicked.
    int reconnects = 0;

    // Each flag decides whether its action is set; an action left unset stays empty, and the
    // footer test relies on that to see the matching button left out.
    std::unique_ptr<MirrorPanel> panel(bool settings, bool quit, bool reconnect) {
        MirrorPanel::Actions actions;
        if (settings) actions.onSettings = [] {};
        if (quit) actions.onQuit = [] {};
        if (reconnect) actions.onReconnect = [this] { ++reconnects; };
        // The clock closure returns `now` on each call, so a change to m.now would reach the
        // panel.
        return std::make_unique<MirrorPanel>(model, inspect, actions, [this] { return now; }, nullptr, motion.driver);
    }
};

// Names of the named container's direct child widgets that would be visible when root is shown, in
// children() order, so a hidden fact row drops out and the order is the panel's own.
std::vector<std::string> visibleRows(const QWidget& root, const char* container) {
    std::vector<std::string> names;
    for (QObject* o : child(root, container)->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w != nullptr && w->isVisibleTo(&root)) names.push_back(w->objectName().toStdString());
    }
    return names;
}

// A fresh model with all actions set: fixed labels, no banners or reflection, zeroed counts, and
// four fact rows.
TEST(MirrorPanel, AFreshModelShowsTheDayAndTheWeekWithoutBanners) {
    Mirror m;
    auto panel = m.panel(true, true, true);
    test::settle(*panel, 580, 640);
    EXPECT_EQ(textOf(*panel, "title"), "your rhythm");
    EXPECT_EQ(textOf(*panel, "todaySection"), "today");
    EXPECT_EQ(textOf(*panel, "weekSection"), "this week");
    for (const char* hidden : {"reflectionLine", "deadmanBanner", "connectionBanner", "todayDecisionsFact"}) {
        EXPECT_FALSE(shown(*panel, hidden)) << hidden;
    }
    for (const char* visible : {"todayStrip", "todayAxis", "numbers", "hills", "weekdays", "privacy"}) {
        EXPECT_TRUE(shown(*panel, visible)) << visible;
    }
    std::vector<std::string> counts;
    for (const char* n : {"longestRunMin", "switchesPerHour", "pullsLast10m", "pullsToday", "loopsToday"}) {
        counts.push_back(textOf(*panel, n));
    }
    // Counts read as shown text, so the run length keeps its "m" unit even at zero.
    EXPECT_EQ(counts, (std::vector<std::string>{"0m", "0", "0", "0", "0"}));
    EXPECT_EQ(visibleRows(*panel, "facts"),
              (std::vector<std::string>{"atScreenFact", "thisWeekFact", "rightNowFact", "timesSpokenFact"}));

    // Without a reflection the section label follows the header's own 14 points.
    const QWidget* header = child(*panel, "header");
    // The label's top must sit exactly 14 below the header's bottom edge, both mapped into the
    // panel.
    const QWidget* today = child(*panel, "todaySection");
    EXPECT_EQ(today->mapTo(panel.get(), QPoint(0, 0)).y(),
              header->mapTo(panel.get(), QPoint(0, header->height())).y() + 14);
}

TEST(MirrorPanel, BannersFollowTheDeadmanSignalAndTheMindConnection) {
    // A missing line means that banner must be hidden; button says whether the reconnect button
    // shows.
    struct Case {
        const char* name;
        DeadmanSignal deadman;
        MindConnection connection;
        bool reconnectClosure;
        std::optional<std::string> deadmanLine;
        std::optional<std::string> connectionLine;
        bool button;
    };
    // A deadman signal in the awake state; only notSensing brings up the deadman banner in the
    // cases below.
    const DeadmanSignal awake{DeadmanSignal::State::awake()};
    const DeadmanSignal notSensing{DeadmanSignal::State::notSensing()};
    // The reconnect button shows only when the connection needs one and a reconnect action was
    // given: "nobody to reconnect" keeps the banner and drops the button, and notInstalled has a
    // banner but no button.
    for (const Case& c :
         {Case{"all well", awake, MindConnection::connected, true, std::nullopt, std::nullopt, false},
          Case{"off", awake, MindConnection::off, true, std::nullopt, std::nullopt, false},
          Case{"not sensing, needs connection", notSensing, MindConnection::needsConnection, true,
               "not sensing right now", "your claude isn't connected", true},
          Case{"needs connection, nobody to reconnect", awake, MindConnection::needsConnection, false, std::nullopt,
               "your claude isn't connected", false},
          Case{"not installed", awake, MindConnection::notInstalled, true, std::nullopt,
               "claude isn't set up on this machine", false}}) {
        SCOPED_TRACE(c.name);
        Mirror m;
        m.model.setDeadman(c.deadman);
        m.model.setMindConnection(c.connection);
        auto panel = m.panel(false, false, c.reconnectClosure);
        test::settle(*panel, 580, 640);
        EXPECT_EQ(shown(*panel, "deadmanBanner"), c.deadmanLine.has_value());
        EXPECT_EQ(shown(*panel, "connectionBanner"), c.connectionLine.has_value());
        if (c.deadmanLine) {
            EXPECT_EQ(textOf(*child(*panel, "deadmanBanner"), "line"), *c.deadmanLine);
        }
        if (c.connectionLine) {
            EXPECT_EQ(textOf(*child(*panel, "connectionBanner"), "line"), *c.connectionLine);
        }
        EXPECT_EQ(shown(*panel, "reconnectButton"), c.button);
        if (c.button) {
            // One click must call the action exactly once.
            child<QPushButton>(*panel, "reconnectButton")->click();
            EXPECT_EQ(m.reconnects, 1);
        }
    }
}

TEST(MirrorPanel, TheFooterShowsOnlyTheActionsItWasGiven) {
    struct Case {
        bool settings, quit;
    };
    // All four combinations of settings and quit actions.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        Mirror m;
        auto panel = m.panel(c.settings, c.quit, false);
        test::settle(*panel, 580, 640);
        const bool footer = c.settings || c.quit;
        // Checks that these widgets exist, not just that they are visible: with neither action
        // there is no footer or rule at all.
        EXPECT_EQ(panel->findChild<QWidget*>("footer") != nullptr, footer);
        EXPECT_EQ(panel->findChild<QWidget*>("footerRule") != nullptr, footer);
        EXPECT_EQ(panel->findChild<QPushButton*>("settingsButton") != nullptr, c.settings);
        EXPECT_EQ(panel->findChild<QPushButton*>("quitButton") != nullptr, c.quit);
        if (c.settings != c.quit) {
            // A lone button is pushed to the trailing edge, inside the footer's 22 points.
            const QWidget* button = c.settings ? child(*panel, "settingsButton") : child(*panel, "quitButton");
            // QRect::right() is the last pixel column, so right() + 1 is the exclusive edge; a
            // footer W wide puts that edge at W - 22.
            EXPECT_EQ(button->geometry().right() + 1, child(*panel, "footer")->width() - 22);
        }
    }
}

// Fills every optional fact, so rows hidden in the fresh test appear here, along with the
// reflection line.
TEST(MirrorPanel, AFullDayShowsSevenFactsAndWrapsWithinItsPaddings) {
    Mirror m;
    m.model.setReflectionLine("Two long afternoons this week, and today ran long again before lunch.");
    m.model.setTodayDecisionsFact("spoke at 9:05 \u00b7 one fresh start");
    m.model.setHeldTodayFact("a ten minute hold at 15:20, yours to keep or delete");
    m.inspect.setOutsideFact("good light out right now");
    m.inspect.setBrowserFact("1 tab switch this hour, 45 min in the browser today");
    auto panel = m.panel(true, true, true);
    // The same panel is settled at a narrow and a wide width; the layout must hold at both.
    for (int width : {460, 1200}) {
        test::settle(*panel, width, 900);
        EXPECT_EQ(visibleRows(*panel, "facts"),
                  (std::vector<std::string>{"atScreenFact", "thisWeekFact", "rightNowFact", "outsideFact",
                                            "browserFact", "heldTodayFact", "timesSpokenFact"}));
        EXPECT_EQ(textOf(*child(*panel, "heldTodayFact"), "title"), "Held for you");
        // Facts and privacy start 34 from the panel's left at both widths, and privacy stays at
        // most 460 wide even in 1200, so extra width is not stretched into them.
        EXPECT_EQ(child(*panel, "facts")->mapTo(panel.get(), QPoint(0, 0)).x(), 34);
        const QWidget* privacy = child(*panel, "privacy");
        EXPECT_LE(privacy->width(), 460) << width;
        // No label may have text cut off at either width.
        EXPECT_EQ(test::clippedTexts(panel.get()), std::vector<std::string>{}) << width;
        EXPECT_EQ(privacy->mapTo(panel.get(), QPoint(0, 0)).x(), 34) << width;
    }
    // The reflection line wraps and uses the serif face at 16 pixels.
    const QLabel* reflection = child<QLabel>(*panel, "reflectionLine");
    EXPECT_TRUE(reflection->wordWrap());
    EXPECT_EQ(reflection->font().family(), Theme::serif(16).family());
    EXPECT_EQ(reflection->font().pixelSize(), 16);
}

TEST(MirrorPanel, TheStoneWearsTheModelsFaceAndBreathesOnlyWhileTheWindowLives) {
    Mirror m;
    auto panel = m.panel(true, true, true);
    test::settle(*panel, 580, 640);
    auto* stone = dynamic_cast<StoneBeing*>(child(*panel, "stone"));
    ASSERT_NE(stone, nullptr);
    // The stone is a fixed 66 by 44 and starts calm with the fallback identity.
    EXPECT_EQ(stone->size(), QSize(66, 44));
    EXPECT_EQ(stone->state().shape.identity, StoneIdentity::fallback());
    EXPECT_EQ(stone->state().shape.face, StoneFace::calm);
    // Evidence of a long run moves the face to strained while the panel is open.
    m.model.publishFace({90, true, m.now, 5, DisplayState::awake}, m.now, 90, true);
    EXPECT_EQ(stone->state().shape.face, StoneFace::strained);
    // Evidence that was never sensed brings the stone back to calm, so it breathes again.
    m.model.publishFace(FaceEvidence::neverSensed(), m.now, 0, false);
    m.motion.advance(1);
    EXPECT_FALSE(m.motion.driver.idle()) << "a calm stone breathes";
    // The panel must be destroyed before the check, since only a closed window should leave the
    // driver idle.
    panel.reset();
    EXPECT_TRUE(m.motion.driver.idle()) << "a closed window leaves nothing waiting or moving";
}

// Runs `seconds` of motion in twentieths of a second, letting the paints it asks for happen.
void breathe(Mirror& m, double seconds) {
    // Steps are rounded, not truncated: 0.05 gives 1 step, 0.5 gives 10 and 20 gives 400, even if
    // seconds * 20 comes out just below a whole number.
    for (int step = 0; step < static_cast<int>(seconds * 20 + 0.5); ++step) {
        m.motion.advance(0.05);
        QCoreApplication::processEvents();
    }
}

TEST(MirrorPanel, ABreathRepaintsTheStoneAloneAndOnlyAsItsEdgeMovesByHalfAPixel) {
    Mirror m;
    auto panel = m.panel(true, true, true);
    test::settle(*panel, 580, 640);
    auto* stone = dynamic_cast<StoneBeing*>(child(*panel, "stone"));
    ASSERT_NE(stone, nullptr);
    test::PaintCounter onStone, onHeader, onContent;
    stone->installEventFilter(&onStone);
    child(*panel, "header")->installEventFilter(&onHeader);
    child(*panel, "mirrorContent")->installEventFilter(&onContent);
    // low starts above and high below any breath scale, so the first frame sets both.
    double low = 2, high = 0;
    // 600 frames of one twentieth make thirty seconds, with events run between frames.
    for (int frame = 0; frame < 600; ++frame) {
        breathe(m, 0.05);
        low = std::min(low, stone->state().breathScale);
        high = std::max(high, stone->state().breathScale);
    }
    // Thirty seconds hold nine to twelve halves of a breath; each swells or shrinks the stone,
    // 66 points wide, by two points: a paint or two on the way and one at its end.
    EXPECT_GT(high - low, 0.02);
    EXPECT_GE(onStone.paints, 9);
    EXPECT_LE(onStone.paints, 12 * 3);
    // Neither header nor content may repaint: each breath repaint is confined to the stone.
    EXPECT_EQ(onHeader.paints, 0);
    EXPECT_EQ(onContent.paints, 0);
}

TEST(MirrorPanel, TheStoneRestsWhileItCannotBeSeenAndBreathesOnFromWhereItStood) {
    // The panel is settled at 460 by 390 so its content can scroll; the assert requires more than
    // 120 of scroll for the stone to leave view.
    auto scrollTo = [](QWidget& panel, bool end) {
        QScrollBar* bar = child<QScrollArea>(panel, "scroll")->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 120) << "the stone can be scrolled out of view";
        bar->setValue(end ? bar->maximum() : 0);
    };
    // Three ways to take the stone out of sight, each paired with the way back.
    const struct {
        const char* name;
        std::function<void(QWidget&)> putAway, bringBack;
    } cases[] = {
        {"minimised", [](QWidget& p) { p.showMinimized(); }, [](QWidget& p) { p.showNormal(); }},
        {"scrolled out of view", [&](QWidget& p) { scrollTo(p, true); }, [&](QWidget& p) { scrollTo(p, false); }},
        {"closed", [](QWidget& p) { p.hide(); }, [](QWidget& p) { p.show(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mirror m;
        auto panel = m.panel(true, true, true);
        test::settle(*panel, 460, 390);
        auto* stone = dynamic_cast<StoneBeing*>(child(*panel, "stone"));
        ASSERT_NE(stone, nullptr);
        // A second into its first in-breath, two fifths of some six seconds.
        breathe(m, 1);
        ASSERT_TRUE(stone->seen());
        c.putAway(*panel);
        test::settle();
        EXPECT_FALSE(stone->seen());
        // While unseen, the driver must be idle: no timer or animation keeps running.
        EXPECT_TRUE(m.motion.driver.idle()) << "nothing moves or waits, so nothing wakes the application";
        // What was last drawn, and the breath itself, which stood further on its curve.
        const double held = stone->state().breathScale, stood = stone->breathScale();
        test::PaintCounter paints;
        stone->installEventFilter(&paints);
        // Twenty seconds unseen: no paint, and neither the drawn value nor the curve may move, so
        // the breath itself paused.
        breathe(m, 20);
        EXPECT_EQ(paints.paints, 0);
        EXPECT_EQ(stone->state().breathScale, held);
        EXPECT_EQ(stone->breathScale(), stood);

        c.bringBack(*panel);
        test::settle();
        EXPECT_TRUE(stone->seen());
        // On return, the first state is still the held one; nothing jumps by the twenty seconds
        // spent away.
        EXPECT_EQ(stone->state().breathScale, held) << "it goes on from where it stood";
        breathe(m, 0.5);
        EXPECT_NE(stone->state().breathScale, held);
        // Half a second later the drawing has moved to within 0.01 of where the curve stood, so
        // the breath went on from there.
        EXPECT_NEAR(stone->state().breathScale, stood, 0.01);
        breathe(m, 3);
        EXPECT_GT(paints.paints, 0);
    }
}

}  // namespace
}  // namespace quillfen
