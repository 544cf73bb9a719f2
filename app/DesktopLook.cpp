/*
 * Turns the desktop's text-size factor, the X server's Xft.dpi, the screen scale and the contrast
 * setting into a Theme::Look, and passes changes from the appearance and the X resources on to its
 * own listeners, who then call look() again.
 */
#include "DesktopLook.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace quillfen {

namespace {

// Between what GNOME's own settings offer for its text size; a quarter pixel at 14 points apart
// is the same size.
constexpr double kSmallest = 0.5, kLargest = 3, kSame = 0.02;

double screenScaleOfTheToolkit(double personsFactor) {
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    // With no GUI application, or no primary screen, the screen scale counts as 1.
    if (screen == nullptr) return 1;
    // A device pixel ratio of 2 with a person's factor of 1.25 gives 1.6; any ratio below the
    // person's factor gives 1.
    return std::max(1.0, screen->devicePixelRatio() / personsFactor);
}

}  // namespace

Theme::Look DesktopLook::lookFor(const Wishes& wishes) {
    const double stated = wishes.desktopText.value_or(1);
    const double rest = wishes.xftDpi ? *wishes.xftDpi / 96 / std::max(1.0, wishes.screenScale) : 1;
    // Xft.dpi 120 at screen scale 1 gives a rest of 1.25; with a stated 1.25 the two agree within
    // 2% and count once, while with no stated factor the text becomes 1.25.
    const bool sameWish = wishes.desktopText && std::abs(rest - stated) <= kSame * stated;
    double text = sameWish ? stated : stated * rest;
    text = std::clamp(std::round(text * 100) / 100, kSmallest, kLargest);
    return {text, wishes.highContrast};
}

DesktopLook::DesktopLook(DesktopAppearance& appearance, XResources* resources, double personsFactor)
    : appearance_(appearance), resources_(resources), personsFactor_(personsFactor) {
    appearanceChanges_ = appearance_.subscribe([this] { listeners_.notify(); });
    if (resources_ != nullptr) resourceChanges_ = resources_->subscribe([this] { listeners_.notify(); });
}

Theme::Look DesktopLook::look() const {
    return lookFor({appearance_.textScale(),
                    resources_ != nullptr ? resources_->sizes().xftDpi : std::nullopt,
                    screenScaleOfTheToolkit(personsFactor_), appearance_.highContrast()});
}

}  // namespace quillfen
