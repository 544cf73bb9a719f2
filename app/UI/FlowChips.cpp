/*
 * Flows the layout's items into wrapping rows, left to right. Items are kept in `items_` in the
 * order added. `chipSizes` measures the non-empty ones for a given width, and `arrange` turns
 * those sizes into top-left corners and a total size. `heightForWidth`, `sizeHint` and
 * `setGeometry` all go through that same pair, so the height the layout reports is the height its
 * placement uses. The layout deletes the items it still holds when it is destroyed.
 */
#include "UI/FlowChips.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillfen {

// Zero margins keep this consistent with `setGeometry`, which adds the origins straight to
// `rect.topLeft()` and never subtracts margins.
FlowChips::FlowChips(qreal spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// `takeAt(0)` returns null once the list is empty, which ends the loop.
FlowChips::~FlowChips() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

FlowChips::Arrangement FlowChips::arrange(const std::vector<QSizeF>& chips, qreal width, qreal spacing) {
    Arrangement result;
    qreal x = 0, y = 0, rowHeight = 0;
    for (const QSizeF& chip : chips) {
        // The `x > 0` test leaves the first chip of a row in place however wide it is, so an
        // over-wide chip gets a row of its own rather than an empty row before it. With width 100,
        // spacing 8 and chips 60 and 50 wide, the second chip wraps because 68 + 50 > 100.
        if (x > 0 && x + chip.width() > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.origins.emplace_back(x, y);
        // `x` always carries one trailing gap; with infinite width, chips 60 and 50 with spacing 8
        // report a width of 126.
        x += chip.width() + spacing;
        rowHeight = std::max(rowHeight, chip.height());
    }
    result.size = QSizeF(std::isfinite(width) ? width : x, y + rowHeight);
    return result;
}

void FlowChips::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowChips::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowChips::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

std::vector<QSizeF> FlowChips::chipSizes(qreal width) const {
    std::vector<QSizeF> sizes;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        QSizeF size = item->sizeHint();
        // Only items whose height follows their width are narrowed; others keep their hint and
        // overflow. With an infinite width nothing is narrowed.
        if (size.width() > width && item->hasHeightForWidth()) {
            // `heightForWidth` takes an int, so the width is floored, and it is held at zero or
            // more.
            const int narrowed = std::max(0, static_cast<int>(std::floor(width)));
            size = QSizeF(narrowed, item->heightForWidth(narrowed));
        }
        sizes.push_back(size);
    }
    return sizes;
}

int FlowChips::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(arrange(chipSizes(width), width, spacing_).size.height()));
}

QSize FlowChips::sizeHint() const {
    const qreal unbounded = std::numeric_limits<qreal>::infinity();
    QSizeF size = arrange(chipSizes(unbounded), unbounded, spacing_).size;
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize FlowChips::minimumSize() const {
    // Any width will do: the chips wrap, and the height follows the width.
    return {0, 0};
}

void FlowChips::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    std::vector<QLayoutItem*> shown;
    // These are filtered exactly as `chipSizes` skips empty items, so `shown[i]`, `sizes[i]` and
    // `placed.origins[i]` refer to the same chip.
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) shown.push_back(item);
    }
    const std::vector<QSizeF> sizes = chipSizes(rect.width());
    const Arrangement placed = arrange(sizes, rect.width(), spacing_);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QPointF at = rect.topLeft() + placed.origins[i];
        const QRect place(QPoint(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y()))),
                          sizes[i].toSize());
        // A chip's own item would hold it to the one line's height its size policy fixes.
        if (QWidget* chip = shown[i]->widget())
            chip->setGeometry(place);
        else
            shown[i]->setGeometry(place);
    }
}

}  // namespace quillfen
