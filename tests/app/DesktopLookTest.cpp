/*
 * Tests how DesktopLook turns the desktop's wishes into a text scale and a high-contrast flag, and
 * that it tells subscribers when a fake desktop appearance changes.
 */
#include "DesktopLook.h"

#include <gtest/gtest.h>

#include "support/FakeShellDesktop.h"

namespace quillfen {
namespace {

TEST(DesktopLook, GrowsTheTextOnceByEachWishForLargerText) {
    // Each case pairs the desktop's wishes with the text scale expected. For example, Xft.dpi 144
    // alone at scale 1 gives 1.5, while 192 at scale 2 gives 1.
    const struct {
        const char* name;
        DesktopLook::Wishes wishes;
        double text;
    } cases[] = {
        {"nothing asked", {}, 1},
        {"GNOME's Large Text", {1.25, std::nullopt, 1, false}, 1.25},
        {"GNOME's factor and the Xft.dpi its daemon made from it", {1.5, 144, 1, false}, 1.5},
        {"the same on a 2x screen", {1.5, 288, 2, false}, 1.5},
        {"a 2x screen's Xft.dpi", {std::nullopt, 192, 2, false}, 1},
        {"Xft.dpi where that is all there is", {std::nullopt, 144, 1, false}, 1.5},
        {"GNOME's new factor before its daemon writes Xft.dpi again", {1.25, 96, 1, false}, 1.25},
        {"KDE's font beside a forced font dpi", {1.2, 120, 1, false}, 1.5},
        {"GNOME's key at its default where the person wrote Xft.dpi", {1.0, 144, 1, false}, 1.5},
        {"smaller text", {0.8, 76.8, 1, false}, 0.8},
        {"past what any desktop offers", {3.0, 192, 1, false}, 3},
    };
    for (const auto& c : cases) {
        // Names the failing case in the test output.
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(DesktopLook::lookFor(c.wishes).textScale, c.text);
    }
    // High contrast is checked on its own, with no text wish set.
    EXPECT_TRUE(DesktopLook::lookFor({std::nullopt, std::nullopt, 1, true}).highContrast);
}

TEST(DesktopLook, TellsOfEveryChangeTheDesktopSays) {
    test::FakeDesktopAppearance appearance;
    DesktopLook look(appearance, nullptr, 1);
    int heard = 0;
    Subscription listening = look.subscribe([&] { ++heard; });
    appearance.text = 1.5;
    appearance.contrast = true;
    // Both fields change before a single change(), so one notice is expected rather than one per
    // field.
    appearance.change();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(look.look(), (Theme::Look{1.5, true}));
}

}  // namespace
}  // namespace quillfen
