#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Config/AppConfig.h"
#include "platform/XResources.h"

namespace quillfen {

// How the toolkit is told to scale the windows, before it starts. Left to itself on X11 it
// scales a whole window by Xft.dpi against 96, and GNOME writes its text size into Xft.dpi: Large
// Text would grow every window by half, its margins and stone too, past the screen, where only the
// text should grow (the windows take that wish themselves, as text). So it is told the screen's
// own scale: the window scale the XSETTINGS manager publishes, or else the whole multiples of 96
// in Xft.dpi. A factor the person gave the toolkit (QT_SCALE_FACTOR) multiplies the screen's; a
// person who chose how it scales (QT_ENABLE_HIGHDPI_SCALING, QT_SCREEN_SCALE_FACTORS, its rounding)
// keeps their choice.
struct ToolkitScale {
    // The variables to set while the toolkit starts, in order.
    std::vector<std::pair<std::string, std::string>> variables;
    // The screen's own scale as chosen here, before the person's factor.
    double screen = 1;

    static ToolkitScale forScreen(const Environment& environment, const XSizes& sizes);
    // The factor the person gave the toolkit, 1 where none (or none it would take).
    static double personsFactor(const Environment& environment);
};

}  // namespace quillfen
