/*
 * Checks that a stone, a living window pane and a presence figure give the same breath curve at
 * set moments. All three share one stepped motion driver and evenBreaths(4). The stone's drawn
 * state must move to the table's coarser drawn values only when the application wakes. A second
 * test stops a stone's breath, by reduce motion or a strained face, and checks where the breath is
 * held and that it goes on from there.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "UI/LivingWindowView.h"
#include "UI/PresenceView.h"
#include "UI/StoneBeing.h"
#include "support/PaintCounter.h"
#include "support/QtTestSupport.h"
#include "support/ScriptedRandom.h"
#include "support/SteppedMotion.h"

namespace quillfen {
namespace {

// One six-second breath as its curves give it, at moments between drawings, and what a 64-point
// stone, drawn at each device pixel of its way, shows then.
constexpr struct {
    // The name only labels the SCOPED_TRACE; `at` is seconds since the breath began.
    const char* name;
    // scale and opacity are the curve's values, checked to within 1e-6; the drawn pair is what
    // state() holds after the wake at `at`, checked to within 1e-9.
    double at, scale, opacity, drawnScale, drawnOpacity;
} kOneBreath[] = {
    {"breathed out", 0, 0.985, 0.72, 0.985, 0.72},
    {"early in the breath in", 1.2, 1.0115666, 0.9679548, 1.0, 0.86},
    {"at the turn", 2.4, 1.015, 1.0, 1.015, 1.0},
    {"early in the breath out", 3.0, 1.0130689, 0.9819762, 1.015, 1.0},
    {"late in the breath out", 4.2, 0.9979801, 0.8411473, 1.0, 0.86},
    {"breathed out again", 6.0, 0.985, 0.72, 0.985, 0.72},
};

TEST(BreathCycle, EveryBreathingSurfaceHoldsTheCurvesBetweenItsDrawings) {
    test::SteppedMotion motion;
    LivingWindowModel model{StoneIdentity::fallback()};
    StoneBeing stone(StoneFace::calm, StoneIdentity::fallback(), 64, true, nullptr, motion.driver,
                     evenBreaths(4));
    LivingWindowView pane(model, {}, nullptr, motion.driver, evenBreaths(4));
    PresenceView figure(PresenceState::rest, 46, nullptr, motion.driver, evenBreaths(4));
    const std::function<std::pair<double, double>()> surfaces[] = {
        [&] { return std::pair(stone.breathScale(), stone.breathOpacity()); },
        [&] { return std::pair(pane.breathScale(), pane.breathOpacity()); },
        [&] { return std::pair(figure.breathScale(), figure.breathOpacity()); }};
    for (QWidget* w : std::initializer_list<QWidget*>{&stone, &pane, &figure}) w->show();
    // Reading starts only once the stone is seen, and the paint counter goes on after that, so
    // paints from first showing are not counted.
    ASSERT_TRUE(test::spinUntil([&] { return stone.seen(); }));
    QCoreApplication::processEvents();
    test::PaintCounter paints;
    stone.installEventFilter(&paints);
    // The application wakes every twentieth of a second; each moment is read before it wakes.
    auto wakeAt = [&](double seconds) {
        motion.advance(seconds - motion.seconds);
        QCoreApplication::processEvents();
    };
    double woken = 0;
    for (const auto& m : kOneBreath) {
        SCOPED_TRACE(m.name);
        for (; woken + 0.05 < m.at - 1e-9; woken += 0.05) wakeAt(woken + 0.05);
        // Moves the clock without a wake, so every surface reports the curve at m.at while the
        // stone's drawing still shows the last wake.
        motion.seconds = m.at;
        for (std::size_t i = 0; i < std::size(surfaces); ++i) {
            EXPECT_NEAR(surfaces[i]().first, m.scale, 1e-6) << "surface " << i;
            EXPECT_NEAR(surfaces[i]().second, m.opacity, 1e-6) << "surface " << i;
        }
        wakeAt(woken = m.at);
        EXPECT_NEAR(stone.state().breathScale, m.drawnScale, 1e-9);
        EXPECT_NEAR(stone.state().breathOpacity, m.drawnOpacity, 1e-9);
    }
    // The drawn scale column runs 0.985, 1.0, 1.015, 1.015, 1.0, 0.985: four changes, one paint
    // each.
    EXPECT_EQ(paints.paints, 4) << "the stone is drawn as often as before";
}

// Under reduce motion a stone holds its breath where it stood and breathes on from there; a
// strained face stills it at 1.
TEST(BreathCycle, AStoneThatStopsBreathingHoldsItsBreathWhereItStood) {
    // held is the scale expected while stopped: 1.0115666 is the curve at 1.2 in kOneBreath, and a
    // strained face holds it at 1.
    const struct {
        const char* name;
        std::function<void(StoneBeing&, bool stop)> change;
        double held;
    } cases[] = {
        {"under reduce motion", [](StoneBeing& s, bool stop) { s.setReduceMotion(stop); }, 1.0115666},
        {"strained",
         [](StoneBeing& s, bool stop) { s.setFace(stop ? StoneFace::strained : StoneFace::calm); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SteppedMotion motion;
        StoneBeing stone(StoneFace::calm, StoneIdentity::fallback(), 64, true, nullptr, motion.driver,
                         evenBreaths(4));
        stone.show();
        // Waiting until the breath runs makes the 1.2 seconds that follow land on the same point
        // as the table's 1.2.
        ASSERT_TRUE(test::spinUntil([&] { return stone.breath().running(); }));
        motion.advance(1.2);
        c.change(stone, true);
        // Five seconds after stopping, the scale must still be the held one.
        motion.advance(5);
        EXPECT_NEAR(stone.breathScale(), c.held, 1e-6);
        c.change(stone, false);
        EXPECT_NEAR(stone.breathScale(), c.held, 1e-6) << "it breathes on from where it stood";
        // From the held point, 2.4 seconds of breathing reach the turn's 1.015 and full opacity.
        motion.advance(2.4);
        EXPECT_NEAR(stone.breathScale(), 1.015, 1e-9);
        EXPECT_NEAR(stone.breathOpacity(), 1.0, 1e-9);
    }
}

}  // namespace
}  // namespace quillfen
