/*
 * Draws the stone figure with a slight lean and a breath, and moves the breath in whole-pixel
 * steps rather than every frame. BreathCycle calls breatheTo for each half-breath. breatheTo
 * records a half (a Course for scale, one for opacity, and a list of step fractions from
 * breathSteps), and takeStep schedules those steps on the driver one at a time, each setting
 * scale_ and opacity_. breathMoved repaints only once the drawn width would change by at least a
 * device pixel, or when the target is reached. A VisibilityWatch starts the breath when the widget
 * is seen and pauses it otherwise. breathScale and breathOpacity read the courses at driver time,
 * so they stay current between steps.
 */
#include "UI/StoneBeing.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "UI/AccessibleViews.h"
#include "UI/Render.h"

namespace quillfen {

void paintStoneBeing(QPainter& painter, const QRectF& canvas, const StoneBeingState& s) {
    // Scale needs a breathing face and motion allowed; opacity also needs fadesWhileBreathing.
    const bool breathing = breathes(s.shape.face) && !s.reduceMotion;
    const double scale = breathing ? s.breathScale : 1.0;
    const double opacity = breathing && s.fadesWhileBreathing ? s.breathOpacity : 1.0;
    // Room for the breath, the lean and the outline's half width.
    const QRectF room = canvas.adjusted(-0.1 * canvas.width(), -0.1 * canvas.height(), 0.1 * canvas.width(),
                                        0.1 * canvas.height());
    paintAsLayer(painter, room, opacity, [&](QPainter& p) {
        p.save();
        // Transforms act on the drawing in reverse order of these calls: lean first, then breathe.
        const QPointF centre = canvas.center();
        p.translate(centre);
        p.scale(scale, scale);
        p.translate(-centre);
        const QPointF bottom(canvas.center().x(), canvas.bottom());
        p.translate(bottom);
        // The lean is −1.5 degrees about the bottom centre, so the stone tilts without lifting off
        // its base.
        p.rotate(-1.5);
        p.translate(-bottom);
        paintStoneShape(p, canvas, s.shape);
        p.restore();
    });
}

// Strained and open faces never breathe, so they have one wording each. The final return covers
// values outside the enum.
QString stoneWords(StoneFace face, bool breathing) {
    switch (face) {
        case StoneFace::calm:
            return breathing ? QStringLiteral("The stone, calm, breathing slowly")
                             : QStringLiteral("The stone, calm");
        case StoneFace::neutral:
            return breathing ? QStringLiteral("The stone, watchful, breathing")
                             : QStringLiteral("The stone, watchful");
        case StoneFace::strained:
            return QStringLiteral("The stone, strained, holding still");
        case StoneFace::open:
            return QStringLiteral("The stone, looking up: it has something to say");
    }
    return QStringLiteral("The stone");
}

bool breathMovedVisibly(double scale, double paintedScale, double targetScale, qreal stoneWidth,
                        qreal devicePixelRatio) {
    // A device pixel ratio below 1 counts as 1. Example: width 60, ratio 2, scale moving from 1.00
    // to 1.01 gives 0.01 × 60 × 2 = 1.2 pixels, so the widget repaints.
    const double widthMoved = std::abs(scale - paintedScale) * stoneWidth * std::max<qreal>(1.0, devicePixelRatio);
    // Reaching the target always repaints, so the end of each half is drawn even after a sub-pixel
    // last step.
    return widthMoved >= 1.0 || scale == targetScale;
}

// Returns fractions of the half's duration at which to set the values. Each step moves the value
// by an equal share of the way, at most one device pixel.
std::vector<double> breathSteps(double fromScale, double toScale, const TimingCurve& curve, qreal stoneWidth,
                                qreal devicePixelRatio, double longestPause) {
    const double pixels = std::abs(toScale - fromScale) * stoneWidth * std::max<qreal>(1.0, devicePixelRatio);
    // A zero or NaN distance gives a single step at the end.
    if (!(pixels > 0)) return {1.0};
    // Equal parts of the way, none over a pixel, and at least two, so that even a breath resumed
    // near its end moves on its way rather than in one jump at its end.
    const int parts = std::max(2, static_cast<int>(std::ceil(pixels - 1e-9)));
    std::vector<double> steps;
    // Each part's end, found on the curve (which only rises) by halving.
    for (int part = 1; part < parts; ++part) {
        const double fraction = static_cast<double>(part) / parts;
        double low = 0, high = 1;
        // Forty halvings narrow the time at which the curve reaches the fraction far below any
        // frame.
        for (int i = 0; i < 40; ++i) {
            const double middle = (low + high) / 2;
            if (curve.value(middle) < fraction)
                low = middle;
            else
                high = middle;
        }
        steps.push_back(high);
    }
    steps.push_back(1.0);
    // longestPause is a fraction of the duration; zero or less leaves the steps unpaced.
    if (!(longestPause > 0)) return steps;
    std::vector<double> paced;
    double before = 0;
    for (const double step : steps) {
        // A gap longer than the pause is split evenly: a gap of 0.5 with a pause of 0.2 gives
        // ceil(2.5) = 3 pieces, adding steps one third and two thirds of the way along.
        const int pauses = static_cast<int>(std::ceil((step - before) / longestPause - 1e-9));
        for (int i = 1; i < pauses; ++i)
            paced.push_back(before + (step - before) * i / pauses);
        paced.push_back(step);
        before = step;
    }
    return paced;
}

StoneBeing::StoneBeing(StoneFace face, const StoneIdentity& identity, qreal width, bool fadesWhileBreathing,
                       QWidget* parent, AnimationDriver& driver, AnyRNGBox random)
    : QWidget(parent),
      scale_(driver, BreathCycle::kOutScale),
      opacity_(driver, BreathCycle::kOutOpacity),
      breath_(
          driver, std::move(random), [this] { return mayBreathe(); },
          [this](const Animation& a) { breatheTo(BreathCycle::kInScale, BreathCycle::kInOpacity, a); },
          [this](const Animation& a) { breatheTo(BreathCycle::kOutScale, BreathCycle::kOutOpacity, a); }),
      driver_(driver),
      half_{Course::still(BreathCycle::kOutScale), Course::still(BreathCycle::kOutOpacity), {}} {
    state_.shape = {face, identity, width};
    state_.fadesWhileBreathing = fadesWhileBreathing;
    scale_.setOnChange([this] { breathMoved(); });
    opacity_.setOnChange([this] { breathMoved(); });
    setAttribute(Qt::WA_TranslucentBackground, true);
    setFixedSize(sizeHint());
    // sight_ is created after breath_, which is why mayBreathe checks sight_ for null before using
    // it.
    sight_ = std::make_unique<VisibilityWatch>(*this, [this](bool seen) {
        if (seen) breath_.start(); else pause();
    });
    describe();
}

void StoneBeing::describe() {
    AccessibleViews::say(*this,
                         stoneWords(state_.shape.face, breathes(state_.shape.face) && !state_.reduceMotion));
}

// The state always takes the latest values, so a later paint is up to date even when this change
// skipped a repaint.
void StoneBeing::breathMoved() {
    state_.breathScale = scale_.value();
    state_.breathOpacity = opacity_.value();
    // The fade follows the swell's curve, so it is drawn whenever the swell is.
    if (breathMovedVisibly(scale_.value(), paintedScale_, scale_.target(), state_.shape.width, devicePixelRatioF()))
        update();
}

double StoneBeing::breathScale() const {
    // Read from the course at driver time rather than from scale_, which only changes at steps.
    return half_.scale.at(driver_.now());
}

double StoneBeing::breathOpacity() const {
    return half_.opacity.at(driver_.now());
}

void StoneBeing::breatheTo(double scale, double opacity, const Animation& breath) {
    const double now = driver_.now();
    // The half before ends at this very instant as a rule: it is drawn where it arrived, whichever
    // of its last step and this one the driver runs first, and the next starts from its end. One
    // broken off earlier stays where it stood.
    const bool ended = half_.scale.end() <= now + 1e-9;
    // If the previous half's last step is still pending at its due instant, its end is set now, so
    // the drawing reaches it before the next half begins.
    if (step_.active() && ended) {
        scale_.set(half_.scale.to);
        opacity_.set(half_.opacity.to);
    }
    step_.reset();
    const double fromScale = ended ? half_.scale.to : breathScale();
    const double fromOpacity = ended ? half_.opacity.to : breathOpacity();
    half_ = {{fromScale, scale, now, breath},
             {fromOpacity, opacity, now, breath},
             breathSteps(fromScale, scale, breath.curve, state_.shape.width, devicePixelRatioF(),
                         breath.duration > 0 ? driver_.longestDrawingPause() / breath.duration : 0)};
    takeStep(0);
}

void StoneBeing::takeStep(std::size_t step) {
    // Past the last step, the half ends and nothing more is scheduled.
    if (step >= half_.steps.size()) return;
    const double progress = half_.steps[step];
    // A nanosecond early, so that rounding never puts a step after the instant it is due, where the
    // next half, due then too, would start from short of this one's end.
    const double due = half_.scale.start + progress * half_.scale.animation.duration - 1e-9;
    // Steps are scheduled one at a time, each from the course's start, so delays do not add up
    // across steps.
    step_ = driver_.after(due - driver_.now(), [this, step, progress] {
        scale_.set(half_.scale.along(progress));
        opacity_.set(half_.opacity.along(progress));
        takeStep(step + 1);
    });
}

QSize StoneBeing::sizeHint() const {
    const qreal w = state_.shape.width;
    // The widget is 3:2: width 60 gives 60 × 40.
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(w * 2 / 3))};
}

bool StoneBeing::mayBreathe() const {
    return breathes(state_.shape.face) && !state_.reduceMotion && sight_ && sight_->seen();
}

// Freezes the courses at their current values, so breathScale and breathOpacity stay where the
// breath was stopped. scale_ and opacity_ are set to where they stand.
void StoneBeing::pause() {
    breath_.stop();
    step_.reset();
    half_ = {Course::still(breathScale()), Course::still(breathOpacity()), {}};
    scale_.set(scale_.value());
    opacity_.set(opacity_.value());
}

// Non-breathing faces, and paths that go through setFace, are drawn at full size and opacity with
// no pending step.
void StoneBeing::holdStill() {
    breath_.stop();
    step_.reset();
    half_ = {Course::still(1), Course::still(1), {}};
    scale_.set(1);
    opacity_.set(1);
}

void StoneBeing::setFace(StoneFace face) {
    if (face == state_.shape.face) return;
    state_.shape.face = face;
    // A breathing face starts the cycle, which still consults mayBreathe; any other face is held
    // still.
    if (breathes(face)) {
        breath_.start();
    } else {
        holdStill();
    }
    describe();
    update();
}

void StoneBeing::setIdentity(const StoneIdentity& identity) {
    if (identity == state_.shape.identity) return;
    state_.shape.identity = identity;
    update();
}

void StoneBeing::setStoneWidth(qreal width) {
    if (width == state_.shape.width) return;
    state_.shape.width = width;
    // The fixed size follows the width through sizeHint, so it is reset here.
    setFixedSize(sizeHint());
    update();
}

void StoneBeing::setReduceMotion(bool reduce) {
    if (reduce == state_.reduceMotion) return;
    state_.reduceMotion = reduce;
    if (reduce) pause(); else breath_.start();
    describe();
    update();
}

void StoneBeing::setBackdrop(const QColor& colour) {
    if (colour == backdrop_) return;
    backdrop_ = colour;
    // The paint is marked opaque only for a valid, fully opaque colour, since only then does
    // paintEvent's fill cover the whole area being painted. An invalid colour clears the mark and
    // nothing is filled.
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop_.isValid() && backdrop_.alpha() == 255);
    update();
}

void StoneBeing::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (backdrop_.isValid()) painter.fillRect(event->rect(), backdrop_);
    prepare(painter);
    // Records the scale being drawn, which breathMovedVisibly measures later moves against.
    paintedScale_ = state_.breathScale;
    const qreal w = state_.shape.width;
    // The canvas is centred in the widget, with a height two thirds of the stone's width.
    paintStoneBeing(painter, QRectF((width() - w) / 2, (height() - w * 2 / 3) / 2, w, w * 2 / 3), state_);
}

}  // namespace quillfen
