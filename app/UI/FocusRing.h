#pragma once

#include <QFocusFrame>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <vector>

class QPainter;

namespace quillfen {

// The ring that shows which control has the keyboard's focus: two points of `Theme::focusRing()`
// just inside `box`, its corners rounded by `radius`. Every control's ring is this one.
void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius = 4);

// Whether `control` shows that it has the focus: it has it, and the person has moved the focus
// in its window with the keyboard (Tab, Backtab or a shortcut), as the desktop's own styles
// decide. A window opened, or used with the mouse alone, looks as it always did.
bool showsFocus(const QWidget& control);

// Puts the stops of Tab inside `later` after every stop inside `earlier`, each part in its own
// order. Tab follows the order widgets were made in, so a part made after a footer (a nudge, a
// note that came with a tick) would otherwise be reached after the footer below it.
void keepAfterInTabOrder(const QWidget& earlier, QWidget& later);

// The ring around whichever control has the focus in one window, for the controls that draw
// none of their own (a switch, a text button, a field, a view that scrolls): it stands just
// outside the control, over its neighbours, so that no control grows for it and no layout
// moves. Where the control meets the edge of the view it scrolls in, or of the window, the ring
// keeps inside that edge. A focus frame to Qt, it is nothing an assistive technology is shown.
class FocusRing final : public QFocusFrame {
    Q_OBJECT

public:
    // Follows the focus in `window` for as long as the window lives.
    static void follow(QWidget& window);
    // Marks a control that draws its own ring, where this one would stand beside it.
    static void drawnByControl(QWidget& control, bool drawn = true);
    // The corners of the ring around `control`: rounder for a round control.
    static void setRadius(QWidget& control, qreal radius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Between the control's edge and the ring's outer edge: a point of space, two of ring.
    static constexpr int kOffset = 3;

    explicit FocusRing(QWidget& window);
    void track(QWidget* control);
    void place();

    QWidget& window_;
    QPointer<QWidget> control_;
    // The control and its ancestors below the window: any of them moving or hiding moves the ring.
    std::vector<QPointer<QWidget>> watched_;
};

}  // namespace quillfen
