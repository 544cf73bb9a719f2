// The X server's resources and an XSETTINGS manager's property as the application reads them for
// its sizes: whatever the bytes, a dpi found is one in reason and a window scale one of 1 to 8.
#include <cmath>

#include "FuzzSupport.h"
#include "platform/linux/XSizesFormat.h"

using namespace quillfen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);
    if (const auto dpi = XSizesFormat::xftDpi(bytes);
        dpi && !(std::isfinite(*dpi) && *dpi >= 24 && *dpi <= 960))
        fuzz::fail("a dpi out of reason was taken");
    if (const auto scale = XSizesFormat::windowScale(bytes); scale && (*scale < 1 || *scale > 8))
        fuzz::fail("a window scale out of reason was taken");
    return 0;
}
