/*
 * Draws the keyboard focus ring and keeps it over the focused control. `FocusRing` is a
 * `QFocusFrame` child of one window that listens for the application's focus changes. `track`
 * takes the newly focused control in that window and filters events on it and its ancestors, so
 * that any move, resize, show, hide or reparent re-runs `place`. `place` sets the ring over the
 * control, grown by `kOffset` and clipped to the enclosing scroll viewport or the window.
 * Properties set by `drawnByControl` and `setRadius` are read back when tracking and painting.
 */
#include "UI/FocusRing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>

#include <algorithm>

#include "UI/Render.h"
#include "UI/Theme.h"

namespace quillfen {

namespace {

constexpr char kDrawnByControl[] = "quillfenDrawsOwnFocus";
constexpr char kRingRadius[] = "quillfenFocusRingRadius";
constexpr qreal kRingWidth = 2;

// What the ring around `control` may cover, in `window`'s coordinates: the scrolling view the
// control lies in, or the whole window.
QRect ringBounds(const QWidget& control, const QWidget& window) {
    // Walks up from the control's parent and stops at the window. The nearest ancestor that is a
    // scroll area's viewport gives the bounds.
    for (const QWidget* w = control.parentWidget(); w != nullptr && w != &window; w = w->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
        if (area != nullptr && area->viewport() == w)
            return QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
    }
    return window.rect();
}

}  // namespace

void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::focusRing(), kRingWidth));
    // A pen is centred on its path, so insetting by half the width keeps the whole 2-point stroke
    // inside `box`.
    const qreal inset = kRingWidth / 2;
    const QRectF ring = box.adjusted(inset, inset, -inset, -inset);
    // The radius is capped at half the shorter side; for a 20 by 6 ring it becomes at most 3.
    radius = std::min(radius, std::min(ring.width(), ring.height()) / 2);
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

bool showsFocus(const QWidget& control) {
    return control.hasFocus() && control.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void keepAfterInTabOrder(const QWidget& earlier, QWidget& later) {
    QWidget* window = later.window();
    QWidget* previous = nullptr;
    std::vector<QWidget*> stopsLater;
    // One pass over the window's focus chain. Widgets without Tab focus are skipped. `previous`
    // ends as the last stop inside `earlier`, and the stops inside `later` are collected in chain
    // order.
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
        if (earlier.isAncestorOf(w)) previous = w;
        if (later.isAncestorOf(w)) stopsLater.push_back(w);
    }
    // Each stop inside `later` is set after the one before it. If `earlier` has no stops, the
    // first stop inside `later` keeps its place and the rest follow it.
    for (QWidget* w : stopsLater) {
        if (previous != nullptr) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void FocusRing::follow(QWidget& window) {
    // Only direct children are searched, so a second call for the same window makes no second
    // ring.
    if (window.findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) return;
    new FocusRing(window);
}

void FocusRing::drawnByControl(QWidget& control, bool drawn) {
    control.setProperty(kDrawnByControl, drawn);
}

void FocusRing::setRadius(QWidget& control, qreal radius) {
    control.setProperty(kRingRadius, radius);
}

FocusRing::FocusRing(QWidget& window) : QFocusFrame(&window), window_(window) {
    setObjectName(QStringLiteral("focusRing"));
    // The ring is raised over neighbouring controls, so mouse events must pass through it to them.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // Focus moving to another window, or to nothing, tracks null, and the ring hides.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        track(now != nullptr && now->window() == &window_ ? now : nullptr);
    });
}

void FocusRing::track(QWidget* control) {
    // The old filters are removed before new ones are installed; a watched widget that has since
    // been deleted is skipped.
    for (const QPointer<QWidget>& w : watched_)
        if (w) w->removeEventFilter(this);
    watched_.clear();
    control_ = nullptr;
    // The window itself, and a control marked as drawing its own ring, leave `control_` null, so
    // `place` hides the ring.
    if (control != nullptr && control != &window_ && !control->property(kDrawnByControl).toBool()) {
        control_ = control;
        for (QWidget* w = control; w != nullptr && w != &window_; w = w->parentWidget()) {
            w->installEventFilter(this);
            watched_.emplace_back(w);
        }
    }
    place();
}

// Returning false lets every event still reach the watched widget.
bool FocusRing::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            place();
            break;
        default:
            break;
    }
    return false;
}

void FocusRing::place() {
    if (!control_ || !showsFocus(*control_) || !control_->isVisible()) {
        hide();
        return;
    }
    // `kOffset` is 3, so a 100 by 30 control at (10, 10) gives a ring at (7, 7), 106 by 36.
    const QRect around = QRect(control_->mapTo(&window_, QPoint(0, 0)), control_->size())
                             .adjusted(-kOffset, -kOffset, kOffset, kOffset);
    // Where the control reaches the edge of its view, the ring keeps inside it.
    const QRect shown = around.intersected(ringBounds(*control_, window_));
    if (shown.isEmpty()) {
        hide();
        return;
    }
    setGeometry(shown);
    // Raised each time, so it stays above siblings created after it.
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    if (!control_) return;
    QPainter painter(this);
    prepare(painter);
    const QVariant radius = control_->property(kRingRadius);
    // The offset is added so that the ring's corners run parallel to the control's: a control
    // radius of 6 gives a ring radius of 9. Without the property the ring radius is 4.
    paintFocusRing(painter, QRectF(rect()), radius.isValid() ? radius.toReal() + kOffset : 4);
}

}  // namespace quillfen
