#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <string>
#include <vector>

namespace quillfen::test {

// The visible texts of a view that do not fit the room the layout gave them: a wrapping text
// shorter than its height for its width, or a single-line text or button narrower or shorter
// than it needs. Each is named by its object name (or class) and its size.
inline std::vector<std::string> clippedTexts(QWidget* root) {
    std::vector<std::string> clipped;
    auto name = [](QWidget* w) {
        return (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString()) +
               " " + std::to_string(w->width()) + "x" + std::to_string(w->height());
    };
    auto check = [&](QWidget* w) {
        if (!w->isVisible() || w->width() <= 0) return;
        auto* label = qobject_cast<QLabel*>(w);
        const bool text = label != nullptr || qobject_cast<QAbstractButton*>(w) != nullptr ||
                          w->property("paragraph").toBool();
        if (!text) return;
        if (w->hasHeightForWidth()) {
            if (w->height() < w->heightForWidth(w->width())) clipped.push_back(name(w));
            return;
        }
        if (label && label->text().isEmpty()) return;
        const QSize need = w->sizeHint();
        if (w->height() < need.height() || w->width() < need.width()) clipped.push_back(name(w));
    };
    check(root);
    for (QWidget* child : root->findChildren<QWidget*>()) check(child);
    return clipped;
}

// The visible texts of a view that reach past the room around them: outside the bounds of any
// widget they stand in, up to `root` (a chip running past its column, a footer past the part of a
// view its window shows). Each is named by its object name (or class) and its place in `root`.
inline std::vector<std::string> textsPastTheirRoom(QWidget* root) {
    std::vector<std::string> past;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0) continue;
        const bool text = qobject_cast<QLabel*>(w) != nullptr || qobject_cast<QAbstractButton*>(w) != nullptr ||
                          w->property("paragraph").toBool();
        if (!text) continue;
        // What a view scrolls up and down is meant to pass its top and bottom, and those of
        // what holds it.
        bool scrolled = false;
        for (QWidget* room = w->parentWidget(); room != nullptr; room = room->parentWidget()) {
            const auto* scroll = qobject_cast<QAbstractScrollArea*>(room->parentWidget());
            scrolled = scrolled || (scroll != nullptr && scroll->viewport() == room);
            const QRect bounds =
                scrolled ? QRect(0, -QWIDGETSIZE_MAX / 2, room->width(), QWIDGETSIZE_MAX) : room->rect();
            if (!bounds.contains(QRect(w->mapTo(room, QPoint(0, 0)), w->size()))) {
                const QPoint at = w->mapTo(root, QPoint(0, 0));
                past.push_back((w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                                          : w->objectName().toStdString()) +
                               " at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " " +
                               std::to_string(w->width()) + "x" + std::to_string(w->height()) + " past " +
                               (room->objectName().isEmpty() ? std::string(room->metaObject()->className())
                                                             : room->objectName().toStdString()));
                break;
            }
            if (room == root) break;
        }
    }
    return past;
}

}  // namespace quillfen::test
