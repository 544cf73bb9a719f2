/*
 * Works out the variables the toolkit is started with, so that windows scale by the screen's
 * whole-number scale rather than by text size. forScreen takes the XSETTINGS window scale, else
 * whole multiples of 96 in Xft.dpi; unless the person set a scaling variable, it turns the
 * toolkit's own scaling off and passes the screen scale times QT_SCALE_FACTOR.
 */
#include "ToolkitScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace quillfen {

namespace {

bool personChoseHowItScales(const Environment& environment) {
    for (const char* name : {"QT_ENABLE_HIGHDPI_SCALING", "QT_SCREEN_SCALE_FACTORS",
                             "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI"})
        if (environmentValue(environment, name) != nullptr) return true;
    return false;
}

std::string written(double factor) {
    std::ostringstream text;
    // The classic locale keeps a point as the decimal mark, so 1.5 is never written "1,5".
    text.imbue(std::locale::classic());
    text << factor;
    return text.str();
}

}  // namespace

double ToolkitScale::personsFactor(const Environment& environment) {
    const std::string* named = environmentValue(environment, "QT_SCALE_FACTOR");
    if (named == nullptr) return 1;
    double factor = 0;
    // The whole value must parse: "1.5x", "abc" or 0 give 1.
    const auto [end, error] = std::from_chars(named->data(), named->data() + named->size(), factor);
    if (error != std::errc() || end != named->data() + named->size() || !std::isfinite(factor) ||
        factor <= 0 || factor > 10)
        return 1;
    return factor;
}

ToolkitScale ToolkitScale::forScreen(const Environment& environment, const XSizes& sizes) {
    ToolkitScale scale;
    if (sizes.windowScale) {
        scale.screen = *sizes.windowScale;
    } else if (sizes.xftDpi) {
        // A hair under a whole multiple is that multiple: 191.9 is a 2x screen.
        scale.screen = std::max(1.0, std::floor(*sizes.xftDpi / 96 + 0.01));
    }
    if (personChoseHowItScales(environment)) return scale;
    scale.variables.emplace_back("QT_ENABLE_HIGHDPI_SCALING", "0");
    const double factor = scale.screen * personsFactor(environment);
    // A set QT_SCALE_FACTOR is rewritten even when the product is 1: 0.5 on a 2x screen becomes
    // "1".
    if (factor != 1 || environmentValue(environment, "QT_SCALE_FACTOR") != nullptr)
        scale.variables.emplace_back("QT_SCALE_FACTOR", written(factor));
    return scale;
}

}  // namespace quillfen
