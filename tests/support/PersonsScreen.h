#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/DesktopSession.h"

namespace quillfen::test {

// A screen as a person has it, what the toolkit is told of its scale, and the desktop's text size
// (GNOME's text-scaling-factor, as the settings portal hands it).
struct PersonsScreen {
    const char* name;
    DesktopScreen screen;
    std::map<std::string, std::string> environment;
    double textScale = 1;
};

inline void PrintTo(const PersonsScreen& s, std::ostream* os) {
    *os << s.name;
}

// The screens every window must fit, with `more` after them: a small laptop's with a top bar, a
// 1920 x 1080 screen at twice the scale, and that screen at 1x with GNOME's Large Text.
inline std::vector<PersonsScreen> personsScreens(std::vector<PersonsScreen> more = {}) {
    std::vector<PersonsScreen> screens{
        {"Laptop", {1366, 768, 32, {}}, {}},
        {"TwiceTheScale", {1920, 1080, 64, {}}, {{"QT_SCALE_FACTOR", "2"}}},
        {"LargeText", {1920, 1080, 32, 144}, {}, 1.5},
    };
    screens.insert(screens.end(), more.begin(), more.end());
    return screens;
}

}  // namespace quillfen::test
