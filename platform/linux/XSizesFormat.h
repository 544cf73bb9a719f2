#pragma once

#include <optional>
#include <string_view>

namespace quillfen::XSizesFormat {

// The Xft.dpi entry of the server's resources (the root window's RESOURCE_MANAGER, as xrdb writes
// it: "name:\tvalue" lines); nothing when it has none or none in reason.
std::optional<double> xftDpi(std::string_view resources);

// The Gdk/WindowScalingFactor setting of an XSETTINGS manager's _XSETTINGS_SETTINGS property;
// nothing when it has none, or the property is not in the format.
std::optional<int> windowScale(std::string_view settings);

}  // namespace quillfen::XSizesFormat
