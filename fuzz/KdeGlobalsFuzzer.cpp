// KDE's kdeglobals as the application reads it for the wish for less motion and the text size:
// whatever the bytes, the animation factor is a finite number not below 0, a text size is one of
// 5 to 30 points against 10, and the file read from the home says what its bytes say.
#include <cmath>

#include "Config/KdeGlobals.h"
#include "FuzzSupport.h"

using namespace quillfen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::asText(data, size);
    const KdeGlobals read = KdeGlobals::parse(bytes);
    if (!std::isfinite(read.animationDurationFactor) || read.animationDurationFactor < 0)
        fuzz::fail("an animation factor out of reason was taken");
    if (const auto scale = read.textScale(); scale && !(*scale >= 0.5 && *scale <= 3))
        fuzz::fail("a text size out of reason was taken");
    const auto file = fuzz::scratch() / "kdeglobals";
    fuzz::writeFile(file, bytes, fuzz::fixedNow());
    const auto fromFile = readKdeGlobals(file);
    if (size <= kMostKdeGlobalsBytes ? fromFile != read : fromFile.has_value())
        fuzz::fail("the file read says other than its bytes");
    return 0;
}
