#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "Support/RandomSource.h"
#include "UI/AnimationDriver.h"
#include "UI/BreathCycle.h"
#include "UI/StoneShape.h"
#include "UI/VisibilityWatch.h"

namespace quillfen {

// The stone as the larger surfaces show it, at one instant of its breathing.
struct StoneBeingState {
    StoneShapeState shape;
    bool fadesWhileBreathing = true;
    bool reduceMotion = false;
    double breathScale = BreathCycle::kOutScale;
    double breathOpacity = BreathCycle::kOutOpacity;
};

// The shape leaned 1.5 degrees about its bottom centre, then, while it breathes, scaled about
// its centre and (when it fades) drawn at the breath's opacity. `canvas` is width x 2/3 width.
void paintStoneBeing(QPainter& painter, const QRectF& canvas, const StoneBeingState& state);

// Whether a breath has moved the stone far enough since it was last drawn to be drawn again. A
// breath swells a stone `stoneWidth` points wide by a few pixels over seconds: a repaint waits
// until its edges have moved half a device pixel each (scaled about its centre, its width has
// changed by one), or the breath has arrived where it was heading.
bool breathMovedVisibly(double scale, double paintedScale, double targetScale, qreal stoneWidth,
                        qreal devicePixelRatio);

// The instants of a breath, as fractions of its time, at which the stone is drawn: the ends of equal
// parts of its way, each moving the stone's width by a device pixel at most, and at least two parts.
// The fade follows the swell's curve and is drawn with it. On a compositing desktop each drawing is a frame
// of Xwayland's and of the compositor's, whose cost hardly depends on its size; a 66-point stone
// at one device pixel a point is drawn four times a breath, the fewest that show each pixel of it.
// Where `longestPause` (a fraction of the breath's time, 0 for none) is less than the time between
// two of those instants, or before the first, more lie evenly between them, none further apart.
std::vector<double> breathSteps(double fromScale, double toScale, const TimingCurve& curve, qreal stoneWidth,
                                qreal devicePixelRatio, double longestPause = 0);

// What the stone shows, in words a screen reader speaks: its face, whether it breathes, and, when
// it looks up, that it has something to say.
QString stoneWords(StoneFace face, bool breathing);

// The breathing stone: calm and neutral faces breathe, strained and open hold still, and
// nothing moves under reduce motion, nor while the stone cannot be seen (hidden, its window
// minimised, covered, on another desktop or off the screens, scrolled out of view, the screens
// off or locked), which it resumes from where it stood.
class StoneBeing : public QWidget {
    Q_OBJECT
public:
    StoneBeing(StoneFace face, const StoneIdentity& identity, qreal width, bool fadesWhileBreathing,
               QWidget* parent = nullptr, AnimationDriver& driver = AnimationDriver::shared(),
               AnyRNGBox random = AnyRNGBox(SystemRandom{}));

    void setFace(StoneFace face);
    void setIdentity(const StoneIdentity& identity);
    void setStoneWidth(qreal width);
    void setReduceMotion(bool reduce);
    // The plain colour the stone stands on, where it stands on one: the stone then lays it down
    // itself and covers its rectangle, so that a breath repaints the stone alone rather than
    // every widget under it too. An invalid colour leaves it see-through.
    void setBackdrop(const QColor& colour);

    // What it draws: the breath as of its last drawing, which shows it in steps.
    const StoneBeingState& state() const { return state_; }
    // The breath as it stands now, along its curves, between the drawings too.
    double breathScale() const;
    double breathOpacity() const;
    QSize sizeHint() const override;
    const BreathCycle& breath() const { return breath_; }
    bool seen() const { return sight_->seen(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool mayBreathe() const;
    // Its accessible name follows its face, which tells a reader.
    void describe();
    void holdStill();
    // Stops the breath where it stands, its motion under way included; what is drawn stays at its
    // last drawing.
    void pause();
    void breathMoved();
    // Moves the breath to `scale` and `opacity` over `breath`, waking only at its steps.
    void breatheTo(double scale, double opacity, const Animation& breath);
    void takeStep(std::size_t step);

    StoneBeingState state_;
    AnimatedValue scale_;
    AnimatedValue opacity_;
    BreathCycle breath_;
    QColor backdrop_;
    double paintedScale_ = 0;
    // The half of a breath under way, or where the breath was left, and the instants it is
    // drawn at, as fractions of its time.
    struct HalfBreath {
        Course scale, opacity;
        std::vector<double> steps;
    };
    AnimationDriver& driver_;
    HalfBreath half_;
    AnimationDriver::Handle step_;
    std::unique_ptr<VisibilityWatch> sight_;
};

}  // namespace quillfen
