/*
 * Draws the stone figure as a widget and animates its eyes and breath between four states.
 * paintPresenceShape draws either the calm face (eyes and body shaped by eye and breath phases) or
 * the fixed aggravated face on a 46-unit grid. paintPresence wraps that drawing in a faded layer
 * scaled about its centre. PresenceView keeps four AnimatedValues on one AnimationDriver, and
 * every change of any of them repaints it. Its BreathCycle swings breath phase, scale and opacity
 * in and out while the state is rest. setPresenceState runs enter to move the values toward the
 * new state; showing enters the current state without motion, and hiding stops the breath and any
 * delayed step.
 */
#include "UI/PresenceView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>

#include "UI/AccessibleViews.h"
#include "UI/MotionTokens.h"
#include "UI/Render.h"
#include "UI/Theme.h"

namespace quillfen {

namespace {

// One thirtieth of a second, passed as the frame step to every animateTo in this file.
constexpr double kFrameInterval = 1.0 / 30.0;

// Round caps soften the ends of the short brow and eye lines; the miter limit of 10 keeps sharp
// joins pointed.
QPen mossPen(qreal width) {
    QPen pen(Theme::moss(), width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// u converts grid units to canvas points, and l scales line widths from the figure's own width. b
// raises the top of the body while its bottom stays fixed: at b = 1 the top is at 0.9 and the
// height is 23.6, so the bottom stays at 24.5.
void drawCalm(QPainter& p, const QRectF& c, qreal u, qreal l, double b, double e) {
    auto at = [&](qreal x, qreal y) { return c.topLeft() + QPointF(x * u, y * u); };
    p.setBrush(Qt::NoBrush);
    p.setPen(mossPen(1.5 * l));
    p.drawRoundedRect(QRectF(at(1.5, 1.5 - 0.6 * b), QSizeF(43 * u, (23 + 0.6 * b) * u)), 11.5 * u, 11.5 * u);
    // The eyes sink 0.4 units at a full breath, following the body.
    const double eyeY = 12.5 + 0.4 * b;
    // d measures how far the eyes are from round dots. At 0.14 or more they are arcs, and the
    // control point's offset of 3.5 × (1 − 2e) is +3.5 (sagging) at e = 0 and −3.5 (raised) at e =
    // 1.
    const double d = std::abs(e - 0.5);
    for (double x : {19.0, 27.0}) {
        if (d >= 0.14) {
            QPainterPath arc(at(x - 3, eyeY));
            arc.quadTo(at(x, eyeY + 3.5 * (1 - 2 * e)), at(x + 3, eyeY));
            p.setPen(mossPen(1.5 * l));
            p.setBrush(Qt::NoBrush);
            p.drawPath(arc);
        } else {
            // Dots shrink toward the arc threshold: e = 0.5 gives 1.8u, and e = 0.43 (d = 0.07)
            // gives 0.9u.
            const qreal r = 1.8 * u * (1 - d / 0.14);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::moss());
            p.drawEllipse(at(x, eyeY), r, r);
        }
    }
}

// The aggravated face ignores the eye and breath phases. Its corners are tighter (8.5 against
// 11.5), its brows slope down toward the middle, its eyes are flat lines, and its mouth's control
// point lies above its ends, so it arches into a frown.
void drawAggravated(QPainter& p, const QRectF& c, qreal u, qreal l) {
    auto at = [&](qreal x, qreal y) { return c.topLeft() + QPointF(x * u, y * u); };
    p.setBrush(Qt::NoBrush);
    p.setPen(mossPen(1.5 * l));
    p.drawRoundedRect(QRectF(at(1.5, 0.4), QSizeF(43 * u, 25.2 * u)), 8.5 * u, 8.5 * u);
    p.setPen(mossPen(1.9 * l));
    p.drawLine(at(14.5, 8.6), at(21.5, 11.2));
    p.drawLine(at(31.5, 8.6), at(24.5, 11.2));
    p.setPen(mossPen(2.2 * l));
    p.drawLine(at(17.6, 13.9), at(21.2, 13.9));
    p.drawLine(at(24.8, 13.9), at(28.4, 13.9));
    QPainterPath mouth(at(20, 18.4));
    mouth.quadTo(at(23, 16.8), at(26, 18.4));
    p.setPen(mossPen(1.3 * l));
    p.drawPath(mouth);
}

}  // namespace

// A 46-point figure gets l = 1. Because l is derived from s.width, a larger canvas enlarges the
// shapes without thickening lines that were meant for the nominal width.
void paintPresenceShape(QPainter& painter, const QRectF& canvas, const PresenceShapeState& s) {
    const qreal u = canvas.width() / 46;
    const qreal l = s.width / 46;
    // save and restore keep the pens and brushes set below out of the caller's painter.
    painter.save();
    if (s.aggravated) {
        drawAggravated(painter, canvas, u, l);
    } else {
        drawCalm(painter, canvas, u, l, s.breathPhase, s.eyePhase);
    }
    painter.restore();
}

// breath_ is built after the four values its lambdas touch, so they already exist. The first
// lambda is the condition handed to BreathCycle, and the next two move phase, scale and opacity to
// their in and out ends with the curve it supplies.
PresenceView::PresenceView(PresenceState state, qreal width, QWidget* parent, AnimationDriver& driver,
                           AnyRNGBox random)
    : QWidget(parent),
      driver_(driver),
      state_(state),
      width_(width),
      breathPhase_(driver, 0),
      eyePhase_(driver, 0),
      scale_(driver, BreathCycle::kOutScale),
      opacity_(driver, BreathCycle::kOutOpacity),
      breath_(
          driver, std::move(random),
          [this] { return state_ == PresenceState::rest && !reduceMotion_ && isVisible(); },
          [this](const Animation& a) {
              breathPhase_.animateTo(1, a, kFrameInterval);
              scale_.animateTo(BreathCycle::kInScale, a, kFrameInterval);
              opacity_.animateTo(BreathCycle::kInOpacity, a, kFrameInterval);
          },
          [this](const Animation& a) {
              breathPhase_.animateTo(0, a, kFrameInterval);
              scale_.animateTo(BreathCycle::kOutScale, a, kFrameInterval);
              opacity_.animateTo(BreathCycle::kOutOpacity, a, kFrameInterval);
          }) {
    // Every value change schedules a repaint, whatever moved it.
    for (AnimatedValue* v : {&breathPhase_, &eyePhase_, &scale_, &opacity_}) v->setOnChange([this] { update(); });
    setAttribute(Qt::WA_TranslucentBackground, true);
    setFixedSize(sizeHint());
    describe();
}

// At rest, the wording leaves out breathing when motion is reduced, because no breath is then
// drawn.
void PresenceView::describe() {
    switch (state_) {
        case PresenceState::rest:
            AccessibleViews::say(*this, reduceMotion_
                                            ? QStringLiteral("The stone, resting")
                                            : QStringLiteral("The stone, resting, breathing slowly"));
            break;
        case PresenceState::stir:
            AccessibleViews::say(*this, QStringLiteral("The stone, stirring"));
            break;
        case PresenceState::ask:
            AccessibleViews::say(*this, QStringLiteral("The stone, awake: it has something to say"));
            break;
        case PresenceState::aggravated:
            AccessibleViews::say(*this, QStringLiteral("The stone, frowning"));
            break;
    }
}

// The size is rounded up to whole pixels: a width of 50 gives 50 × ceil(28.26) = 50 × 29.
QSize PresenceView::sizeHint() const {
    return {static_cast<int>(std::ceil(width_)), static_cast<int>(std::ceil(width_ * 26 / 46))};
}

// The breath phase only counts at rest. On leaving rest, the body drops its breath offset at once,
// even while breathPhase_ is still moving.
PresenceShapeState PresenceView::shapeState() const {
    return {eyePhase_.value(), state_ == PresenceState::rest ? breathPhase_.value() : 0.0, width_,
            state_ == PresenceState::aggravated};
}

void PresenceView::setPresenceState(PresenceState state) {
    // Re-entering the same state is ignored, so running eye or breath motions are not restarted.
    if (state == state_) return;
    state_ = state;
    enter(state, !reduceMotion_);
    describe();
    update();
}

// The rest wording depends on reduceMotion_, so describe runs again.
void PresenceView::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    if (reduce) {
        breath_.stop();
    } else {
        breath_.start();
    }
    describe();
    update();
}

// Snaps scale and opacity to 1 so an awake stone neither swells nor fades. Callers that pass the
// current eye phase keep the eyes where they are before their own motion begins.
void PresenceView::wakeStill(double eyePhase) {
    breath_.stop();
    scale_.set(1);
    opacity_.set(1);
    eyePhase_.set(eyePhase);
}

void PresenceView::enter(PresenceState state, bool animated) {
    // Dropping any delayed step first keeps a step from the previous state from firing into this
    // one.
    pending_.reset();
    switch (state) {
    case PresenceState::rest:
        if (!animated) {
            eyePhase_.set(0);
            breathPhase_.set(0);
            breath_.start();
        } else {
            // Settling leaves the breath's scale and opacity where they are until it breathes.
            breath_.stop();
            // The breath resumes only once the eyes have settled, and only if the state is still
            // rest by then.
            eyePhase_.animateTo(0, MotionTokens::Expand::returnCurve(), kFrameInterval);
            pending_ = driver_.after(MotionTokens::Expand::returnCurve().duration, [this] {
                if (state_ == PresenceState::rest) breath_.start();
            });
        }
        break;
    case PresenceState::stir:
        wakeStill(eyePhase_.value());
        if (animated) eyePhase_.animateTo(0.5, MotionTokens::Wake::stirCurve(), kFrameInterval);
        else eyePhase_.set(0.5);
        break;
    // Asking wakes in two stages: first to round dots, then, 1.0 later in driver time, to raised
    // arcs, provided the state is still ask.
    case PresenceState::ask:
        wakeStill(eyePhase_.value());
        if (!animated) {
            eyePhase_.set(1);
            break;
        }
        eyePhase_.animateTo(0.5, MotionTokens::Wake::stirCurve(), kFrameInterval);
        pending_ = driver_.after(1.0, [this] {
            if (state_ == PresenceState::ask) eyePhase_.animateTo(1, MotionTokens::Wake::curve(), kFrameInterval);
        });
        break;
    case PresenceState::aggravated:
        // Eye phase 1 matters only for shapeState's eyePhase, since the aggravated drawing ignores
        // the eyes.
        wakeStill(1);
        break;
    }
}

void paintPresence(QPainter& painter, const QRectF& canvas, const PresenceShapeState& shape, double scale,
                   double opacity) {
    // The layer extends 10% past each side so the swollen, faded figure is not clipped: a 46 × 26
    // canvas gives a 55.2 × 31.2 room.
    const QRectF room = canvas.adjusted(-0.1 * canvas.width(), -0.1 * canvas.height(), 0.1 * canvas.width(),
                                        0.1 * canvas.height());
    paintAsLayer(painter, room, opacity, [&](QPainter& p) {
        p.save();
        // Translating to the centre, scaling and translating back scales about the canvas centre,
        // not its corner.
        p.translate(canvas.center());
        p.scale(scale, scale);
        p.translate(-canvas.center());
        paintPresenceShape(p, canvas, shape);
        p.restore();
    });
}

void PresenceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    // Scale and opacity apply only while breathing, so other states draw at full size and full
    // opacity even if scale_ and opacity_ have stopped mid-breath.
    const bool breathing = state_ == PresenceState::rest && !reduceMotion_;
    // The canvas is centred in the widget, which can be larger than sizeHint.
    const QRectF canvas((width() - width_) / 2, (height() - width_ * 26 / 46) / 2, width_, width_ * 26 / 46);
    paintPresence(painter, canvas, shapeState(), breathing ? scale_.value() : 1.0, breathing ? opacity_.value() : 1.0);
}

void PresenceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first showing takes its state without motion.
    enter(state_, false);
}

void PresenceView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Stopping here keeps the breath and the delayed ask or rest step from firing while the widget
    // is hidden.
    breath_.stop();
    pending_.reset();
}

}  // namespace quillfen
