#pragma once

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace quillfen::test {

// How far apart two opaque colours stand, as WCAG 2 measures contrast: from 1 (alike) to 21.
inline double contrastRatio(QRgb a, QRgb b) {
    auto luminance = [](QRgb c) {
        auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Where two pictures of one window differ by 3:1 or more within `area`: how many pixels, and
// the box around them.
struct Changes {
    int pixels = 0;
    QRect box;
};
inline Changes changesAtThreeToOne(const QImage& before, const QImage& after, const QRect& area) {
    Changes changes;
    const QRect inBoth = area & before.rect() & after.rect();
    for (int y = inBoth.top(); y <= inBoth.bottom(); ++y)
        for (int x = inBoth.left(); x <= inBoth.right(); ++x)
            if (contrastRatio(before.pixel(x, y), after.pixel(x, y)) >= 3) {
                ++changes.pixels;
                changes.box |= QRect(x, y, 1, 1);
            }
    return changes;
}

}  // namespace quillfen::test
