/*
 * Draws and drives the small capsule switch. paintMossToggle turns one knob position, from 0 to 1,
 * into a track, an edge and a white knob. MossToggle keeps that position in an AnimatedValue,
 * which calls update on each change so the widget repaints. A press goes through nextCheckState
 * and slides the knob. setOn moves it at once and sends no signals.
 */
#include "UI/MossToggle.h"

#include <QPainter>
#include <QSignalBlocker>

#include "UI/FocusRing.h"
#include "UI/Render.h"
#include "UI/Theme.h"

namespace quillfen {

void paintMossToggle(QPainter& painter, const QRectF& box, const MossToggleState& s) {
    painter.save();
    const QRectF track(box.topLeft(), QSizeF(38, 22));
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    // s.knob blends the fill from field at 0 to faded moss at 1, so a knob halfway through its
    // slide sits on a colour between the two.
    painter.setBrush(Theme::mixed(Theme::field(), Theme::faded(Theme::moss(), 0.85), s.knob));
    painter.drawRoundedRect(track, radius, radius);
    // Off, the edge is all that shows a switch is there, on paper as on the field track.
    painter.setPen(QPen(Theme::mixed(Theme::controlEdge(), Theme::moss(), s.knob), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    // travel is 38 − 22 = 16. The knob is 18 wide with 2 of inset on each side, which takes 22 of
    // the track. At knob 1 its left edge is at 2 + 16 = 18 and its right edge at 36.
    const qreal travel = track.width() - 22;
    const QRectF knob(track.left() + 2 + travel * s.knob, track.top() + 2, 18, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 38));
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    // At high contrast the knob, which says on or off by where it stands, has an edge of its own.
    if (Theme::look().highContrast) painter.setPen(QPen(Theme::controlEdge(), 1));
    painter.drawEllipse(Theme::look().highContrast ? knob.adjusted(0.5, 0.5, -0.5, -0.5) : knob);
    painter.restore();
}

MossToggle::MossToggle(bool on, QWidget* parent, AnimationDriver& driver)
    : QAbstractButton(parent), knob_(driver, on ? 1 : 0, [this] { update(); }) {
    setCheckable(true);
    setChecked(on);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground, true);
    FocusRing::setRadius(*this, sizeHint().height() / 2.0);
}

void MossToggle::setOn(bool on) {
    if (on == isChecked()) return;
    // Blocking signals keeps toggled quiet for a value set from outside. The early return above
    // leaves the knob alone when nothing changes.
    QSignalBlocker quiet(this);
    setChecked(on);
    knob_.set(on ? 1 : 0);
}

void MossToggle::nextCheckState() {
    QAbstractButton::nextCheckState();
    // The base class flips the checked state first, so isChecked already gives the new side to
    // slide to.
    knob_.moveTo(isChecked() ? 1 : 0, Animation::easeInOut(0.15), reduceMotion_);
}

void MossToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    paintMossToggle(painter, QRectF(rect()), state());
}

}  // namespace quillfen
