/*
 * Tests the free function popoverTopLeft, which picks the popup's top-left corner from an optional
 * tray rectangle, an optional pointer position, the screens' work areas and the popup size. They
 * also check that the popover window shows itself to assistive technology as a named window.
 */
#include <gtest/gtest.h>

#include <QAccessible>

#include "UI/PopoverWindow.h"
#include "support/QtTestSupport.h"
#include "support/SteppedMotion.h"

namespace quillfen {
namespace {

// Two screens side by side: 1920 x 1080 with a 28-point panel at its top, and to its right a
// 1280 x 1024 one whose panel is 40 points at the bottom.
const QRect kLeft(0, 28, 1920, 1052);
// Both rectangles are work areas, so the first starts at y 28 and the second ends at y 984.
const QRect kRight(1920, 0, 1280, 984);
const QSize kPopup(300, 400);

// Worked corner case: the icon's centre at 1902, less half of the 300-pixel width, gives 1752.
// That is clamped to 1920 - 300 = 1620, so the popup stays on its own screen.
TEST(PopoverPlacement, HangsOffTheTrayOnWhicheverEdgeItSitsAndStaysOnItsScreen) {
    struct Case {
        const char* name;
        std::optional<QRect> tray;
        std::optional<QPoint> pointer;
        QList<QRect> screens;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"top panel", QRect(1500, 2, 24, 24), std::nullopt, {kLeft, kRight}, {1362, 30}},
        {"top panel, icon in the corner", QRect(1890, 2, 24, 24), std::nullopt, {kLeft, kRight}, {1620, 30}},
        {"bottom panel of the second screen",
         QRect(3100, 992, 24, 24),
         QPoint(10, 10),
         {kLeft, kRight},
         {2900, 584}},
        {"left panel", QRect(4, 500, 24, 24), std::nullopt, {QRect(32, 0, 1888, 1080)}, {32, 312}},
        {"right panel, icon near the foot",
         QRect(1892, 1040, 24, 24),
         std::nullopt,
         {QRect(0, 0, 1888, 1080)},
         {1588, 680}},
        {"panel over the screen, icon at its top",
         QRect(600, 0, 24, 24),
         std::nullopt,
         {QRect(0, 0, 1920, 1080)},
         {462, 28}},
        {"no tray geometry: under the pointer",
         std::nullopt,
         QPoint(2500, 300),
         {kLeft, kRight},
         {2350, 304}},
        {"an empty tray rectangle counts as none", QRect(), QPoint(100, 1000), {kLeft, kRight}, {0, 680}},
        {"neither: the first screen's top right", std::nullopt, std::nullopt, {kLeft, kRight}, {1620, 28}},
        {"a screen smaller than the popup", std::nullopt, std::nullopt, {QRect(0, 0, 200, 300)}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = popoverTopLeft(c.tray, c.pointer, c.screens, kPopup);
        EXPECT_EQ(at, c.topLeft);
        // A 200 by 300 screen cannot hold the 300 by 400 popup, so that case checks only its
        // corner (0, 0).
        if (c.screens.front().width() >= kPopup.width()) {
            const bool onOne = std::any_of(c.screens.begin(), c.screens.end(),
                                           [&](const QRect& s) { return s.contains(QRect(at, kPopup)); });
            EXPECT_TRUE(onOne) << "wholly on one screen";
        }
    }
}

// It shows no title: a reader finds it as a window by the name it is given.
TEST(PopoverWindow, AReaderFindsItAsAWindowNamedForThePanel) {
    test::SteppedMotion motion;
    PanelModel model;
    PopoverWindow popover(model, std::nullopt, motion.driver);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&popover);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::Window);
    // The window shows no title, so the accessible name is the only name a screen reader can give
    // it.
    EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), "Tavryn, panel");
}

}  // namespace
}  // namespace quillfen
