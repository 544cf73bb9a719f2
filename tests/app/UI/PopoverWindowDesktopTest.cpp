#include <sys/wait.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/DesktopSession.h"
#include "support/PersonsScreen.h"
#include "support/QtTestSupport.h"

namespace quillfen {
namespace {

std::string describe(const QRect& r) {
    std::ostringstream out;
    out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

bool pressTab(const std::map<std::string, std::string>& desktop) {
    test::ChildProcess tool({"/usr/bin/xdotool", "key", "Tab"}, desktop);
    const auto status = tool.waitForExit(test::kPatience);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// The buttons of the panel as it holds each thing, by their words.
const std::set<std::string> kFooter{"Rarely", "Balanced", "Off", "Settings", "Quit"};
const std::pair<const char*, std::set<std::string>> kPanels[]{
    {"calm", {"What I\u2019m seeing", "Show me a nudge", "Change my note"}},
    {"nudge", {"Step outside", "Not now"}},
    {"grounding", {"Enough for now"}},
};

class PopoverOnAScreen : public ::testing::TestWithParam<test::PersonsScreen> {};

// The panel opens from its icon in the top bar wholly inside the work area of the screen, at any
// scale and text size, calm, with a nudge and with the grounding exercise: taller than the area
// holds, it is no taller than the area and its content scrolls, and each button Tab reaches is
// scrolled into view inside it.
TEST_P(PopoverOnAScreen, ThePanelLiesInsideTheWorkAreaAndTabBringsEachButtonIntoView) {
    const test::PersonsScreen& s = GetParam();
    test::TraylessDesktop desktop(s.screen);
    ASSERT_EQ(desktop.problem(), "");
    auto env = desktop.childEnvironment();
    env.insert(s.environment.begin(), s.environment.end());
    env["QUILLFEN_TEXT_SCALE"] = std::to_string(s.textScale);
    const QRect area = desktop.workArea();
    for (const auto& [panel, own] : kPanels) {
        SCOPED_TRACE(panel);
        env["QUILLFEN_PANEL"] = panel;
        test::ChildProcess host({QUILLFEN_POPOVER_HOST}, env, 3);
        ASSERT_EQ(host.readLine(), "open");
        std::vector<QRect> popups;
        ASSERT_TRUE(test::waitUntil([&] { return (popups = desktop.popupsOf(host.pid())).size() == 1; }));
        EXPECT_TRUE(area.contains(popups.front()))
            << describe(popups.front()) << " in the work area " << describe(area);
        std::set<std::string> buttons = kFooter, reached;
        buttons.insert(own.begin(), own.end());
        for (std::size_t press = 0; press < buttons.size() + 3 && reached != buttons; ++press) {
            ASSERT_TRUE(pressTab(env));
            const std::string line = host.readLine();
            const auto tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << line;
            const std::string name = line.substr(0, tab);
            std::istringstream numbers(line.substr(tab + 1));
            int x = 0, y = 0, width = 0, height = 0;
            numbers >> x >> y >> width >> height;
            const QRect place(x, y, width, height);
            if (buttons.count(name) == 0) continue;
            reached.insert(name);
            // The panel may have grown or shrunk as the exercise moved on.
            popups = desktop.popupsOf(host.pid());
            ASSERT_EQ(popups.size(), 1u);
            EXPECT_TRUE(area.contains(place) && popups.front().contains(place))
                << name << " at " << describe(place) << ", the panel at " << describe(popups.front());
        }
        EXPECT_EQ(reached, buttons) << "the buttons Tab reached";
    }
}

// 1366 x 768 under a top bar; 1920 x 1080 at twice the scale; with GNOME's Large Text, whose
// Xft.dpi is 144: each holds the panel whole. At twice the scale with the largest text a desktop
// offers, the panel is taller than the work area.
INSTANTIATE_TEST_SUITE_P(
    Screens, PopoverOnAScreen,
    ::testing::ValuesIn(test::personsScreens(
        {{"TwiceTheScaleWithTheLargestText", {1920, 1080, 64, {}}, {{"QT_SCALE_FACTOR", "2"}}, 3}})),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillfen
