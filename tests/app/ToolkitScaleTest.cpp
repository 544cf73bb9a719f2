/*
 * Tests ToolkitScale::forScreen, which turns the environment and the X sizes into a whole screen
 * scale and the Qt variables to set. In these cases QT_ENABLE_HIGHDPI_SCALING is turned off and
 * QT_SCALE_FACTOR carries the screen scale times any factor already set. When the environment
 * already sets QT_SCREEN_SCALE_FACTORS or QT_ENABLE_HIGHDPI_SCALING, no variables are returned.
 */
#include "ToolkitScale.h"

#include <gtest/gtest.h>

namespace quillfen {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// Xft.dpi alone gives the scale in whole steps of 96: 192 and 191.9 give 2, while 144 and 72 give
// 1. When the second size is given, it sets the scale: {288, 2} gives 2. A factor of 1.5 on a 2x
// screen gives 3. A factor that cannot be read counts as 1.
TEST(ToolkitScale, TellsTheToolkitTheScreensOwnScaleAndLeavesTheRestOfXftDpiToTheText) {
    const struct {
        const char* name;
        Environment environment;
        XSizes sizes;
        double screen;
        Variables variables;
    } cases[] = {
        {"nothing said", {}, {}, 1, {{"QT_ENABLE_HIGHDPI_SCALING", "0"}}},
        {"GNOME's Large Text on a 1x screen", {}, {144, 1}, 1, {{"QT_ENABLE_HIGHDPI_SCALING", "0"}}},
        {"Xft.dpi alone, larger text", {}, {144, std::nullopt}, 1, {{"QT_ENABLE_HIGHDPI_SCALING", "0"}}},
        {"Xft.dpi alone, a 2x screen",
         {},
         {192, std::nullopt},
         2,
         {{"QT_ENABLE_HIGHDPI_SCALING", "0"}, {"QT_SCALE_FACTOR", "2"}}},
        {"a hair under 2x",
         {},
         {191.9, std::nullopt},
         2,
         {{"QT_ENABLE_HIGHDPI_SCALING", "0"}, {"QT_SCALE_FACTOR", "2"}}},
        {"GNOME at 2x with text at 1.5",
         {},
         {288, 2},
         2,
         {{"QT_ENABLE_HIGHDPI_SCALING", "0"}, {"QT_SCALE_FACTOR", "2"}}},
        {"smaller text than 96", {}, {72, std::nullopt}, 1, {{"QT_ENABLE_HIGHDPI_SCALING", "0"}}},
        {"the person's factor times the screen's",
         {{"QT_SCALE_FACTOR", "1.5"}},
         {192, std::nullopt},
         2,
         {{"QT_ENABLE_HIGHDPI_SCALING", "0"}, {"QT_SCALE_FACTOR", "3"}}},
        {"the person's factor alone",
         {{"QT_SCALE_FACTOR", "2"}},
         {},
         1,
         {{"QT_ENABLE_HIGHDPI_SCALING", "0"}, {"QT_SCALE_FACTOR", "2"}}},
        {"a factor the toolkit would not take",
         {{"QT_SCALE_FACTOR", "large"}},
         {},
         1,
         {{"QT_ENABLE_HIGHDPI_SCALING", "0"}, {"QT_SCALE_FACTOR", "1"}}},
        {"the person's per-screen factors", {{"QT_SCREEN_SCALE_FACTORS", "1.5"}}, {144, std::nullopt}, 1, {}},
        {"the person's own choice of scaling",
         {{"QT_ENABLE_HIGHDPI_SCALING", "1"}},
         {192, std::nullopt},
         2,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolkitScale scale = ToolkitScale::forScreen(c.environment, c.sizes);
        // The comparison is exact, so the scale has to come out as a whole number.
        EXPECT_EQ(scale.screen, c.screen);
        EXPECT_EQ(scale.variables, c.variables);
    }
}

}  // namespace
}  // namespace quillfen
