#include "UI/FlowChips.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <limits>
#include <string>
#include <vector>

#include "UI/Render.h"
#include "UI/TextButton.h"
#include "UI/Theme.h"
#include "support/ScopedLook.h"

namespace quillfen {
namespace {

TEST(FlowChips, StartsANewRowOnlyWhenTheNextChipWouldPassTheEdge) {
    const qreal h = 30;
    const qreal inf = std::numeric_limits<qreal>::infinity();
    const std::vector<QSizeF> three(3, QSizeF(100, h));
    struct Case {
        const char* name;
        std::vector<QSizeF> chips;
        qreal width;
        std::vector<QPointF> origins;
        QSizeF size;
    };
    const Case cases[] = {
        {"two fit a row of 250", three, 250, {{0, 0}, {108, 0}, {0, h + 8}}, {250, 2 * h + 8}},
        {"unbounded: one row, one gap after the last", three, inf, {{0, 0}, {108, 0}, {216, 0}}, {324, h}},
        {"exactly full", three, 316, {{0, 0}, {108, 0}, {216, 0}}, {316, h}},
        // Too wide for any row: never moved down before it is placed, and its row is its own.
        {"wider than the row", {{300, h}, {100, 20}, {50, 20}}, 250, {{0, 0}, {0, h + 8}, {108, h + 8}}, {250, h + 28}},
        {"no chips", {}, 250, {}, {250, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = FlowChips::arrange(c.chips, c.width, 8);
        EXPECT_EQ(placed.origins, c.origins);
        EXPECT_EQ(placed.size, c.size);
    }
}

// How many pixels of a drawing are inked darker than the paper it is drawn on.
int inkedPixels(const QImage& image) {
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(image.pixel(x, y)) < 200;
    return inked;
}

// Chips as the first start lays them out, in a column narrower than its longest chip at the
// desktop's Large Text: every chip stays in the column, the longest wrapping its words onto a
// second line, its text all drawn, and no chip over another.
TEST(FlowChips, AChipWiderThanItsColumnWrapsItsTextInsideIt) {
    const std::vector<QString> words = {QStringLiteral("a walk"),
                                        QStringLiteral("stand at the window until something moves"),
                                        QStringLiteral("stretch")};
    const struct {
        double text;
        int column;
        bool wraps;
    } cases[] = {{1.0, 404, false}, {1.5, 404, true}, {1.5, 640, false}, {2.5, 404, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.text) + " in " + std::to_string(c.column));
        test::ScopedLook look({c.text, false});
        ButtonLook chipLook;
        chipLook.font = Theme::sans(14);
        chipLook.text = Theme::ink2();
        chipLook.padding = QMarginsF(14, 7, 14, 7);
        chipLook.radius = 20;
        QWidget column;
        auto* layout = new FlowChips(8, &column);
        std::vector<TextButton*> chips;
        for (const QString& w : words) {
            auto* chip = new TextButton(w, &column);
            chip->setLook(chipLook);
            layout->addWidget(chip);
            chips.push_back(chip);
        }
        column.resize(c.column, layout->heightForWidth(c.column));
        column.show();
        QApplication::processEvents();
        EXPECT_EQ(column.height(), layout->heightForWidth(c.column));
        for (TextButton* chip : chips) {
            SCOPED_TRACE(chip->text().toStdString());
            EXPECT_TRUE(column.rect().contains(chip->geometry()));
            EXPECT_GE(chip->height(), chip->heightForWidth(chip->width()));
            for (TextButton* other : chips)
                EXPECT_TRUE(other == chip || !other->geometry().intersects(chip->geometry()));
        }
        TextButton* longest = chips[1];
        EXPECT_EQ(longest->height() > longest->sizeHint().height(), c.wraps);
        // Wrapped or not, as much of its text is drawn as on one line of room enough.
        TextButton alone(longest->text());
        alone.setLook(chipLook);
        alone.resize(alone.sizeHint());
        const int oneLine = inkedPixels(renderWidget(alone, 2, Theme::paper()));
        const int drawn = inkedPixels(renderWidget(*longest, 2, Theme::paper()));
        EXPECT_NEAR(drawn, oneLine, oneLine / 10) << "of the text's " << oneLine;
    }
}

}  // namespace
}  // namespace quillfen
