#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "UI/StoneBeing.h"
#include "support/PaintCounter.h"
#include "support/QtTestSupport.h"
#include "support/ScriptedRandom.h"
#include "support/SteppedMotion.h"

namespace quillfen {
namespace {

AnyRNGBox draws(std::vector<std::uint64_t> values) {
    return AnyRNGBox(ScriptedRandom(std::move(values)));
}

constexpr std::uint64_t kMiddle = std::numeric_limits<std::uint64_t>::max() / 2;
constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();

TEST(StoneBeing, BreathesInForTwoFifthsOfAJitteredCycleAndOutForTheRest) {
    test::SteppedMotion motion;
    // The first cycle is drawn at the top of the jitter: 6.36 s, in-breath 2.544 s.
    StoneBeing being(StoneFace::calm, StoneIdentity::fallback(), 110, true, nullptr, motion.driver,
                     draws({kTop, kMiddle, kMiddle}));
    EXPECT_EQ(being.state().breathScale, 0.985);
    EXPECT_EQ(being.state().breathOpacity, 0.72);
    being.show();
    motion.advance(2.544);
    EXPECT_NEAR(being.state().breathScale, 1.015, 1e-9);
    EXPECT_NEAR(being.state().breathOpacity, 1.0, 1e-9);
    motion.advance(3.816);
    EXPECT_NEAR(being.state().breathScale, 0.985, 1e-9);
    EXPECT_NEAR(being.state().breathOpacity, 0.72, 1e-9);
    // The next cycle (6 s) has begun at once.
    motion.advance(2.4);
    EXPECT_NEAR(being.state().breathScale, 1.015, 1e-9);
}

TEST(StoneBeing, AStillFaceStopsTheBreathAtOnceAndAStaleStepNeverActs) {
    test::SteppedMotion motion;
    StoneBeing being(StoneFace::calm, StoneIdentity::fallback(), 110, true, nullptr, motion.driver,
                     draws({kMiddle, kMiddle, kMiddle, kMiddle}));
    being.show();
    const unsigned first = being.breath().generation();
    motion.advance(1.0);
    being.setFace(StoneFace::strained);
    EXPECT_EQ(being.state().breathScale, 1);
    EXPECT_EQ(being.state().breathOpacity, 1);
    // The out-breath the first cycle had waiting (at 2.4 s) must not act.
    motion.advance(2.0);
    EXPECT_EQ(being.state().breathScale, 1);
    being.setFace(StoneFace::neutral);
    EXPECT_GT(being.breath().generation(), first);
    motion.advance(2.4);
    EXPECT_NEAR(being.state().breathScale, 1.015, 1e-9);
    // Back to calm mid-breath: one cycle, started afresh; the old one's steps are dropped.
    being.setFace(StoneFace::calm);
    motion.advance(0.5);
    EXPECT_NEAR(being.state().breathScale, 1.015, 1e-9);
}

TEST(StoneBeing, UnderReduceMotionItNeverScalesOrFades) {
    test::SteppedMotion motion;
    StoneBeing being(StoneFace::calm, StoneIdentity::fallback(), 110, true, nullptr, motion.driver,
                     draws({kMiddle}));
    being.setReduceMotion(true);
    being.show();
    motion.advance(10);
    EXPECT_TRUE(motion.driver.idle());
    EXPECT_EQ(being.state().breathScale, 0.985) << "the states stay, the drawing ignores them";
}

// Each drawing of a breath is a frame of Xwayland's and of the compositor's on a compositing
// desktop: the stone is drawn at the ends of equal parts of the way, none over a device pixel of
// its width, and at its end.
TEST(StoneBeing, ABreathIsDrawnAtEachDevicePixelOfItsWayAndAtItsEnd) {
    const struct {
        const char* name;
        double from, to;
        qreal width, ratio;
        std::size_t steps;
    } cases[] = {
        {"the rhythm window's stone breathing in", 0.985, 1.015, 66, 1, 2},
        {"the same breathing out", 1.015, 0.985, 66, 1, 2},
        {"on a screen of two device pixels a point", 0.985, 1.015, 66, 2, 4},
        {"at one and a half", 0.985, 1.015, 66, 1.5, 3},
        {"a larger stone", 0.985, 1.015, 110, 1, 4},
        {"resumed a pixel short of its end", 1.00015, 1.015, 66, 1, 2},
        {"already where it is heading", 1.015, 1.015, 66, 1, 1},
    };
    const TimingCurve curves[] = {BreathCycle::inCurveShape().curve, BreathCycle::outCurveShape().curve};
    for (const auto& c : cases) {
        for (const auto& curve : curves) {
            SCOPED_TRACE(c.name);
            const auto steps = breathSteps(c.from, c.to, curve, c.width, c.ratio);
            ASSERT_EQ(steps.size(), c.steps);
            EXPECT_EQ(steps.back(), 1.0);
            double before = 0, drawn = c.from;
            for (const double step : steps) {
                EXPECT_GT(step, before);
                const double scale = c.from + (c.to - c.from) * curve.value(step);
                EXPECT_LE(std::abs(scale - drawn) * c.width * c.ratio, 1.0 + 1e-6);
                before = step;
                drawn = scale;
            }
        }
    }
}

// Where the desktop would have no long pause between drawings, a breath keeps each of its own
// instants and more lie evenly in any longer gap, the one before its first too; asked nothing, or
// a pause longer than the breath, it keeps its own alone.
TEST(StoneBeing, ABreathWithinALongestPauseKeepsItsOwnInstantsAndFillsOnlyTheLongerGaps) {
    const struct {
        const char* name;
        const Animation& shape;
        double seconds, pause;
        std::size_t steps;
    } cases[] = {
        {"breathing in, no pause asked", BreathCycle::inCurveShape(), 2.4, 0, 2},
        {"breathing in within 0.8 s", BreathCycle::inCurveShape(), 2.4, 0.8, 4},
        {"breathing out within 0.8 s", BreathCycle::outCurveShape(), 3.6, 0.8, 6},
        {"a pause longer than the breath", BreathCycle::outCurveShape(), 3.6, 5, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto own = breathSteps(0.985, 1.015, c.shape.curve, 66, 1);
        const auto steps = breathSteps(0.985, 1.015, c.shape.curve, 66, 1, c.pause / c.seconds);
        ASSERT_EQ(steps.size(), c.steps);
        EXPECT_EQ(steps.back(), 1.0);
        double before = 0;
        for (const double step : steps) {
            EXPECT_GT(step, before);
            if (c.pause > 0) {
                EXPECT_LE((step - before) * c.seconds, c.pause + 1e-9);
            }
            before = step;
        }
        for (const double step : own)
            EXPECT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << step;
    }
}

// The application wakes for a breath only to draw it: four times a six-second cycle for the
// rhythm window's stone, each a paint; where the desktop would have no pause over 0.8 s, ten,
// none further apart.
TEST(StoneBeing, ACycleWakesTheApplicationOnlyForItsDrawings) {
    const struct {
        double longestPause;
        int drawings;
    } cases[] = {{0, 4}, {0.8, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.longestPause);
        test::SteppedMotion motion;
        motion.driver.setLongestDrawingPause(c.longestPause);
        StoneBeing being(StoneFace::calm, StoneIdentity::fallback(), 66, true, nullptr, motion.driver,
                         draws({kMiddle, kMiddle, kMiddle}));
        test::PaintCounter paints;
        being.installEventFilter(&paints);
        being.show();
        ASSERT_TRUE(test::spinUntil([&] { return being.seen(); }));
        QCoreApplication::processEvents();
        const int before = paints.paints;
        int wakes = 0;
        double lastWake = 0, longest = 0;
        // Wakes as its timer would: at each instant something is due, and only then.
        for (double at = 0; at < 6.0 - 1e-6;) {
            const double step = 0.01;
            const double scale = being.state().breathScale, opacity = being.state().breathOpacity;
            motion.advance(step);
            at += step;
            if (being.state().breathScale != scale || being.state().breathOpacity != opacity) {
                ++wakes;
                longest = std::max(longest, at - lastWake);
                lastWake = at;
            }
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(wakes, c.drawings);
        EXPECT_EQ(paints.paints - before, c.drawings);
        if (c.longestPause > 0) {
            EXPECT_LE(longest, c.longestPause + 0.011);
        }
    }
}

}  // namespace
}  // namespace quillfen
