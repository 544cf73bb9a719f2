/*
 * Draws and animates the desktop pane: a stone with its shadow and, under it, a bubble holding the
 * model's line. The free functions turn the model's score, its aggravated flag and the optional
 * mirror into targets (livingPaneTargets), wrap the line (layoutCeilingLine) and paint one
 * LivingPaneState (paintLivingPane). The widget keeps AnimatedValues on the shared AnimationDriver
 * that move toward those targets. state() reads them into a snapshot that paintEvent hands to
 * paintLivingPane. Model changes run relayout, restart the pulse and knock loops and fade the line
 * in or out, while show and hide start and stop the breath, pulse and knock.
 */
#include "UI/LivingWindowView.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "UI/AccessibleViews.h"
#include "UI/MotionTokens.h"
#include "UI/Render.h"
#include "UI/SoftShadow.h"
#include "UI/Theme.h"

namespace quillfen {

namespace {

// Between the stone and the bubble lie two stack spacings and one line gap, 24 points in all.
// frameHeight, paintLivingPane and stoneArea each add them the same way, so the bubble lands in
// the room the frame reserved.
constexpr qreal kStackSpacing = 8;
constexpr qreal kLineGap = 8;
// The wrap width of each of the line's two lines; a measured width is clamped to it, so a bubble
// is at most 256 points wide with its padding.
constexpr qreal kLineMaxWidth = 226;
// Added between lines only, so n lines carry n - 1 of it.
constexpr qreal kLineSpacing = 3;
// Between the bubble's edge and its words: on each side across, and above and below.
constexpr QSizeF kBubblePadding(30, 20);
// Above the stack's stone, within the frame: it breathes, leans and knocks by a point or two.
constexpr qreal kStoneHeadroom = 6;
// Under the stone at the least, whatever the text's size.
constexpr qreal kLeastRoomUnderStone = 86;
// How far the shadows and the knock reach past the pane's frame.
constexpr qreal kShadowRoom = 24;
// The pane breathes all day on the desktop: a breath moves its stone by a point or two, which
// five frames a second show as smoothly as sixty, for a twelfth of the wake-ups.
constexpr double kPaneBreathFrameInterval = 1.0 / 5.0;
// Used by size, opacity, pulse and line-fade animations; the knock runs at 1/60 and the breath at
// kPaneBreathFrameInterval.
constexpr double kPaneFrameInterval = 1.0 / 30.0;

// Ink for the line when the face is strained; mossInk serves every other face.
const QColor& darkInk() {
    static const QColor c = QColor::fromRgb(63, 59, 49);
    return c;
}
const QColor& mossInk() {
    static const QColor c = QColor::fromRgb(77, 90, 58);
    return c;
}

// Layout, frame height and drawing all call this. If one used another font, the measured bubble
// and the drawn words would disagree, and layoutCeilingLine's cache compares against it.
QFont lineFont() {
    QFont f = Theme::serif(14);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return f;
}

// The bubble around `lines` lines of the line's text.
qreal bubbleHeight(int lines, const QFontMetricsF& metrics) {
    // For 2 lines with a font height of 18: 2 * 18 + 1 * 3 + 20 = 59 points.
    const auto n = static_cast<qreal>(lines);
    return n * metrics.height() + (n - 1) * kLineSpacing + kBubblePadding.height();
}

// 2.4 times the being's width, never under 76: a being 30 wide gives 76 (72 is too small), one 40
// wide gives 96.
qreal paneStoneWidth(const LivingWindow::Geometry& g) {
    return std::max(g.beingWidth * 2.4, 76.0);
}

// The frame holds the stone and, under it, a line of two lines at the desktop's text size, so
// that a line that comes later never needs a larger window.
qreal frameHeight(qreal stoneWidth) {
    // The fixed gaps plus a two-line bubble, so the frame never has to grow when a longer line
    // arrives.
    const qreal stack = 2 * kStackSpacing + kLineGap + bubbleHeight(2, QFontMetricsF(lineFont()));
    // The stone is two thirds as tall as it is wide (96 wide gives 64). Under it goes the larger
    // of 86 points and the stack plus headroom.
    return stoneWidth * 2 / 3 + std::max(kLeastRoomUnderStone, stack + kStoneHeadroom);
}

// Checked in order: aggravated is strained whatever the mirror says; then a live loop in the
// mirror is strained; then a wake under 0.4 is calm; otherwise the mirror's face, or neutral when
// there is no mirror.
StoneFace paneFace(const LivingWindow::Geometry& g, const std::optional<PaneMirror>& mirror) {
    if (g.aggravated) return StoneFace::strained;
    if (mirror) {
        if (mirror->claudeLoopLive) return StoneFace::strained;
        return g.wake < 0.4 ? StoneFace::calm : mirror->face;
    }
    return g.wake < 0.4 ? StoneFace::calm : StoneFace::neutral;
}

}  // namespace

// The frame is at least 258 wide, otherwise the geometry's width plus 44.
QSizeF livingPaneFrameSize(const LivingWindow::Geometry& geometry) {
    return {std::max(258.0, geometry.width + 44), frameHeight(paneStoneWidth(geometry))};
}

// A pure function of its three inputs, so relayout and sizeHint agree on where the pane is
// heading.
LivingPaneTargets livingPaneTargets(double score, bool aggravated, const std::optional<PaneMirror>& mirror) {
    LivingPaneTargets t;
    t.geometry = LivingWindow::geometry(score, aggravated);
    t.stoneWidth = paneStoneWidth(t.geometry);
    const QSizeF frame = livingPaneFrameSize(t.geometry);
    t.frameWidth = frame.width();
    t.frameHeight = frame.height();
    t.face = paneFace(t.geometry, mirror);
    // Chosen after the face, since the ink follows a strained face.
    t.lineInk = t.face == StoneFace::strained ? darkInk() : mossInk();
    // Faded, the pane lets the wallpaper through: a photograph lightens its words in one place and
    // darkens its bubble in the next, below what high contrast promises.
    t.opacity = Theme::look().highContrast ? 1.0 : 0.78 + 0.22 * t.geometry.opacity;
    return t;
}

// A one-entry cache keyed on the text and the font, shared by every caller through these statics.
CeilingLineLayout layoutCeilingLine(const QString& line) {
    // The pane asks on every frame of a breath; the line changes a few times a day, and its font
    // when the desktop asks for larger text.
    static QString lastLine;
    static QFont lastFont;
    static CeilingLineLayout last;
    static bool laidOut = false;
    const QFont font = lineFont();
    // A repeat of the last text and font returns the stored layout without shaping again.
    if (laidOut && line == lastLine && font == lastFont) return last;
    CeilingLineLayout out;
    lastLine = line;
    lastFont = font;
    laidOut = true;
    // An empty line is cached as a layout with no lines and zero sizes, which paintLivingPane
    // takes as no bubble.
    if (line.isEmpty()) return last = out;
    const QFontMetricsF metrics(font);
    QTextLayout layout(line, font);
    QTextOption option;
    // Lets a word longer than the width break inside itself instead of running past the bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal widest = 0;
    // No more than two lines are made; the loop stops early when the text runs out.
    for (int i = 0; i < 2; ++i) {
        QTextLine l = layout.createLine();
        if (!l.isValid()) break;
        l.setLineWidth(kLineMaxWidth);
        QString text = line.mid(l.textStart(), l.textLength());
        // Only when the second line does not reach the text's end: the whole remainder is then
        // elided to one line's width.
        if (i == 1 && l.textStart() + l.textLength() < line.size()) {
            // The second line takes the rest of the text and ends in an ellipsis.
            text = metrics.elidedText(line.mid(l.textStart()).simplified(), Qt::ElideRight, kLineMaxWidth);
        }
        // Drops the space a wrap leaves at a line's end, so it is not measured into the bubble.
        text = text.trimmed();
        out.lines << text;
        widest = std::max(widest, std::min(kLineMaxWidth, metrics.horizontalAdvance(text)));
    }
    layout.endLayout();
    const qreal height = bubbleHeight(static_cast<int>(out.lines.size()), metrics);
    // The width rounds up: a widest line of 150.4 gives 151, and a bubble 181 wide once the 30
    // points of padding are added.
    out.textSize = QSizeF(std::ceil(widest), height - kBubblePadding.height());
    out.bubbleSize = out.textSize + kBubblePadding;
    return last = out;
}

// Stacks from the bottom: the frame sits on the box's bottom edge, the stone at the stack's top,
// the bubble 24 points under the stone.
void paintLivingPane(QPainter& painter, const QRectF& box, const LivingPaneState& s) {
    const qreal stoneWidth = s.being.shape.width;
    const qreal stoneHeight = stoneWidth * 2 / 3;
    const CeilingLineLayout line = layoutCeilingLine(s.line);
    const bool hasLine = !line.lines.isEmpty();
    const qreal stackHeight = stoneHeight + (hasLine ? 2 * kStackSpacing + kLineGap + line.bubbleSize.height() : 0);
    // Only the frame's size comes from the state; the box supplies its left and bottom edges.
    const QRectF frame(box.left(), box.bottom() - s.frameHeight, s.frameWidth, s.frameHeight);
    const qreal top = frame.bottom() - stackHeight;

    // The pane fades as one: the stone over its shadow and the bubble over its own are laid
    // down together. With room for the shadows and the knock.
    QRectF room = frame.adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom);
    // A partial repaint only composites the part of the layer it needs.
    if (s.exposed) room &= *s.exposed;
    paintAsLayer(painter, room, s.opacity, [&](QPainter& pane) {
        pane.save();
        const QPointF centre = frame.center();
        // The knock's downward shift comes first, then its rotation in degrees about the frame's
        // centre.
        pane.translate(0, s.dy);
        pane.translate(centre);
        pane.rotate(s.rot);
        pane.translate(-centre);

        // Inset 6 from the frame's left, the same 6 that stoneArea uses.
        const QRectF stoneRect(frame.left() + 6, top, stoneWidth, stoneHeight);
        {
            const StoneShapeState& shape = s.being.shape;
            auto exact = StoneArtLibrary::exactArt(shape.identity);
            // An identity with no exact art is still drawn, with the fallback art.
            const StoneArt& art = exact ? *exact : StoneArtLibrary::fallbackArt();
            // One art unit in points: the art's box width maps onto the stone's width.
            const qreal u = stoneWidth / StoneArt::boxWidth;
            QPainterPath silhouette = stonePath(drawingCommands(art), [&](StonePoint p) {
                return stoneRect.topLeft() + QPointF(p.x * u, p.y * u);
            });
            // The shadow leans with the stone but does not breathe: a point's difference in a
            // blur is invisible, and an unscaled shadow is a plain copy rather than a transformed one.
            QTransform lean;
            // The lean turns the silhouette 1.5 degrees about the middle of the stone's bottom
            // edge.
            const QPointF bottom(stoneRect.center().x(), stoneRect.bottom());
            lean.translate(bottom.x(), bottom.y());
            lean.rotate(-1.5);
            lean.translate(-bottom.x(), -bottom.y());
            // Shadow at 16 per cent black, blurred 9 and dropped 3 points.
            drawSoftShadow(pane, lean.map(silhouette), QColor(0, 0, 0, static_cast<int>(std::lround(0.16 * 255))),
                           9, {0, 3});
            paintStoneBeing(pane, stoneRect, s.being);
        }

        const QRectF bubble(frame.left() + 2, top + stoneHeight + 2 * kStackSpacing + kLineGap,
                            line.bubbleSize.width(), line.bubbleSize.height());
        // With the room its shadow takes.
        const QRectF bubbleRoom = bubble.adjusted(-18, -14, 18, 20);
        // The exposed rect is in widget coordinates while the painter is shifted by dy, hence the
        // translation before the test.
        if (hasLine && (!s.exposed || s.exposed->intersects(bubbleRoom.translated(0, s.dy)))) {
            QPainterPath shape;
            shape.addRoundedRect(bubble, 17, 17);
            // A layer of its own, so the line's opacity fades the bubble, its shadow and its words
            // together.
            paintAsLayer(pane, bubbleRoom, s.lineOpacity, [&](QPainter& words) {
                drawSoftShadow(words, shape, QColor(0, 0, 0, static_cast<int>(std::lround(0.1 * 255))), 11, {0, 3});
                words.fillPath(shape, Theme::paper());
                // Half the padding on each side: 15 across and 10 above and below.
                const QRectF textBox = bubble.adjusted(15, 10, -15, -10);
                // The bubble is drawn but its words are not shaped when the repaint misses them.
                if (s.exposed && !s.exposed->intersects(textBox.translated(0, s.dy))) return;
                words.setFont(lineFont());
                words.setPen(s.lineInk);
                const QFontMetricsF metrics(lineFont());
                // The first baseline sits one ascent below the top; each next one is a font height
                // plus the spacing lower, as bubbleHeight counts them.
                qreal y = textBox.top() + metrics.ascent();
                for (const QString& text : line.lines) {
                    words.drawText(QPointF(textBox.left(), y), text);
                    y += metrics.height() + kLineSpacing;
                }
            });
        }
        pane.restore();
    });
}

// The animated values start at placeholders and relayout(false) below snaps them to the real
// targets. The breath runs only while the face breathes, motion is not reduced and the widget is
// visible.
LivingWindowView::LivingWindowView(LivingWindowModel& model, std::function<void()> onTap, QWidget* parent,
                                   AnimationDriver& driver, AnyRNGBox random)
    : QWidget(parent),
      model_(model),
      onTap_(std::move(onTap)),
      driver_(driver),
      frameWidth_(driver, 258),
      stoneWidth_(driver, 88),
      opacity_(driver, 1),
      breathScale_(driver, BreathCycle::kOutScale),
      aggBreath_(driver, 1),
      dy_(driver, 0),
      rot_(driver, 0),
      lineOpacity_(driver, 0),
      breath_(
          driver, std::move(random),
          [this] { return breathes(face_) && !reduceMotion_ && isVisible(); },
          [this](const Animation& a) { breatheTo(BreathCycle::kInScale, BreathCycle::kInOpacity, a); },
          [this](const Animation& a) { breatheTo(BreathCycle::kOutScale, BreathCycle::kOutOpacity, a); }) {
    // Every value but the breath scale repaints the whole widget on change.
    for (AnimatedValue* v : {&frameWidth_, &stoneWidth_, &opacity_, &aggBreath_, &dy_, &rot_, &lineOpacity_})
        v->setOnChange([this] { update(); });
    // A breath moves only the stone and its shadow: the rest of the pane is left as it is.
    breathScale_.setOnChange([this] {
        // A breath repaints only the stone's area, and only when breathMovedVisibly finds its
        // change from the last painted scale worth showing.
        if (breathMovedVisibly(breathScale_.value(), paintedBreathScale_, breathScale_.target(), stoneWidth_.value(),
                               devicePixelRatioF()))
            update(stoneArea());
    });
    setAttribute(Qt::WA_TranslucentBackground, true);
    setObjectName("livingWindow");
    // Sets face_ and may start the breath before the model's values below are recorded.
    relayout(false);
    // Kept so the next model change can tell whether the score rose or fell.
    lastScore_ = model_.score();
    lastAggravated_ = model_.aggravated();
    shownLine_ = model_.ceilingLine();
    // The starting line is shown or hidden at once, without a fade.
    lineOpacity_.set(shownLine_.isEmpty() ? 0 : 1);
    connect(&model_, &LivingWindowModel::changed, this, [this] { modelChanged(); });
    describe();
}

void LivingWindowView::describe() {
    const QString& line = model_.ceilingLine();
    // The stone's words depend on its face and on whether it is breathing now.
    QString name = stoneWords(face_, breathes(face_) && !reduceMotion_);
    // The open face says nothing of a line; the line itself still goes out as the description.
    if (!line.isEmpty() && face_ != StoneFace::open) name += QStringLiteral(", with something to say");
    AccessibleViews::say(*this, name, line);
}

// Uses the targets rather than the animated values, so a layout gets the final size while an
// animation is still running.
QSize LivingWindowView::sizeHint() const {
    LivingPaneTargets t = livingPaneTargets(model_.score(), model_.aggravated(), mirror_);
    return {static_cast<int>(std::ceil(t.frameWidth)), static_cast<int>(std::ceil(t.frameHeight))};
}

void LivingWindowView::relayout(bool animated) {
    const LivingPaneTargets t = livingPaneTargets(model_.score(), model_.aggravated(), mirror_);
    lineInk_ = t.lineInk;
    // Only a change of face starts or stops the breath; a stopped breath also snaps scale and
    // opacity to 1.
    if (t.face != face_) {
        face_ = t.face;
        if (breathes(face_)) {
            breath_.start();
        } else {
            breath_.stop();
            breathScale_.set(1);
            breathOpacity_ = Course::still(1);
        }
    }
    std::optional<Animation> animation;
    // Aggravation always animates, even with reduced motion; otherwise reduced motion snaps. A
    // score rising from 0.3 to 0.5, or staying level, takes the gather curve, and a falling one
    // the thin curve.
    if (animated) {
        if (model_.aggravated()) {
            animation = MotionTokens::Living::aggravateCurve();
        } else if (!reduceMotion_) {
            animation = lastScore_ <= model_.score() ? MotionTokens::Living::gatherCurve()
                                                     : MotionTokens::Living::thinCurve();
        }
    }
    for (auto [value, target] : {std::pair{&frameWidth_, t.frameWidth}, std::pair{&stoneWidth_, t.stoneWidth},
                                 std::pair{&opacity_, t.opacity}}) {
        if (animation) value->animateTo(target, *animation, kPaneFrameInterval);
        else value->set(target);
    }
    describe();
    update();
}

void LivingWindowView::modelChanged() {
    // Runs before lastScore_ is updated, so relayout still compares the new score with the old
    // one.
    relayout(true);
    if (model_.score() != lastScore_) lastScore_ = model_.score();
    // Only a flip of the aggravated flag restarts the pulse and starts or stops the knock.
    if (model_.aggravated() != lastAggravated_) {
        lastAggravated_ = model_.aggravated();
        startAggBreathIfNeeded();
        if (knocking()) {
            if (!knockRunning_) knockLoop();
        } else {
            dy_.set(0);
            rot_.set(0);
        }
    }
    // One text replacing another swaps at once; only appearing from nothing or leaving to nothing
    // fades.
    if (model_.ceilingLine() != shownLine_) {
        const bool appearing = shownLine_.isEmpty();
        const bool leaving = model_.ceilingLine().isEmpty();
        // A leaving line stays in shownLine_, so the bubble fades with its words still in it.
        if (!leaving) shownLine_ = model_.ceilingLine();
        const Animation fade = Animation::easeInOut(0.35);
        if (appearing) {
            lineOpacity_.set(0);
            lineOpacity_.moveTo(1, fade, reduceMotion_, kPaneFrameInterval);
        } else if (leaving) {
            if (reduceMotion_) {
                shownLine_.clear();
                lineOpacity_.set(0);
            } else {
                // The completion clears the text only if the model's line is still empty when the
                // fade ends.
                lineFade_ = driver_.animate(lineOpacity_.value(), 0, fade, [this](double v) { lineOpacity_.set(v); },
                                            [this] { if (model_.ceilingLine().isEmpty()) shownLine_.clear(); update(); },
                                            kPaneFrameInterval);
            }
        }
    }
    // The frame's target size may have changed with the score.
    updateGeometry();
}

void LivingWindowView::setMirror(std::optional<PaneMirror> mirror) {
    // Comparison covers both the face and the loop flag; an unchanged mirror does no work.
    if (mirror == mirror_) return;
    mirror_ = mirror;
    relayout(false);
}

void LivingWindowView::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    // The breath's predicate rechecks reduceMotion_ and the face.
    if (reduce) breath_.stop(); else breath_.start();
    // The pulse and the knock re-read reduceMotion_ and settle at rest when it is on.
    startAggBreathIfNeeded();
    if (!knocking()) {
        dy_.set(0);
        rot_.set(0);
    } else if (!knockRunning_) {
        knockLoop();
    }
    describe();
    update();
}

bool LivingWindowView::knocking() const {
    return model_.aggravated() && !reduceMotion_;
}

void LivingWindowView::breatheTo(double scale, double opacity, const Animation& breath) {
    breathScale_.animateTo(scale, breath, kPaneBreathFrameInterval);
    // The opacity course starts from wherever the current breath has it now, so a new breath does
    // not jump.
    breathOpacity_ = {breathOpacity(), opacity, driver_.now(), breath};
}

void LivingWindowView::startAggBreathIfNeeded() {
    // Bumping the generation makes every pulse callback already scheduled return without acting.
    const unsigned generation = ++pulseGeneration_;
    pulseStep_.reset();
    pulse(generation);
}

// A stale generation or a hidden pane ends the loop with nothing scheduled.
void LivingWindowView::pulse(unsigned generation) {
    if (generation != pulseGeneration_ || !isVisible()) return;
    // Without aggravation, with reduced motion or in high contrast the pulse holds at full
    // opacity.
    if (!model_.aggravated() || reduceMotion_ || Theme::look().highContrast) {
        aggBreath_.set(1);
        return;
    }
    // Dims to 0.93 over 0.6 s, returns over 0.5 s, then repeats: a cycle of 1.1 s.
    aggBreath_.animateTo(0.93, Animation::easeInOut(0.6), kPaneFrameInterval);
    pulseStep_ = driver_.after(0.6, [this, generation] {
        if (generation != pulseGeneration_) return;
        aggBreath_.animateTo(1.0, Animation::easeInOut(0.5), kPaneFrameInterval);
        pulseStep_ = driver_.after(0.5, [this, generation] { pulse(generation); });
    });
}

// Waits 1.68 s, knocks, waits 0.12 s, knocks again, then repeats; each knock takes 0.12 s, so a
// cycle lasts 2.04 s.
void LivingWindowView::knockLoop() {
    if (!knocking() || !isVisible()) {
        knockRunning_ = false;
        return;
    }
    // Marks the loop as running so callers do not start a second one.
    knockRunning_ = true;
    knockStep_ = driver_.after(1.68, [this] {
        // The flag may have changed during the wait; the loop then ends here.
        if (!knocking()) {
            knockRunning_ = false;
            return;
        }
        knock([this] {
            knockStep_ = driver_.after(0.12, [this] { knock([this] { knockLoop(); }); });
        });
    });
}

// Dips 1.5 points and turns -0.5 degree over 0.06 s, returns over 0.06 s, then calls `finished`.
void LivingWindowView::knock(std::function<void()> finished) {
    const Animation tap = Animation::easeInOut(0.06);
    dy_.animateTo(1.5, tap, 1.0 / 60);
    rot_.animateTo(-0.5, tap, 1.0 / 60);
    knockStep_ = driver_.after(0.06, [this, tap, finished = std::move(finished)]() mutable {
        dy_.animateTo(0, tap, 1.0 / 60);
        rot_.animateTo(0, tap, 1.0 / 60);
        knockStep_ = driver_.after(0.06, std::move(finished));
    });
}

// Repeats paintLivingPane's stacking in widget coordinates, taking the frame's bottom as the
// widget's bottom, and shifts the result by the knock's offset rounded up.
QRect LivingWindowView::stoneArea() const {
    const LivingPaneState s = state();
    const qreal w = s.being.shape.width, h = w * 2 / 3;
    const qreal stackHeight = h + (s.line.isEmpty() ? 0 : 2 * kStackSpacing + kLineGap + layoutCeilingLine(s.line).bubbleSize.height());
    const qreal top = height() - stackHeight;
    // Room for the breath, the lean and the shadow's blur (about 14 points below, less above).
    return QRectF(6, top, w, h).adjusted(-16, -12, 16, 18).toAlignedRect().translated(0, static_cast<int>(std::ceil(s.dy)));
}

// The frame height comes from the current animated stone width, so the frame grows in step with
// the stone.
LivingPaneState LivingWindowView::state() const {
    LivingPaneState s;
    s.being.shape = {face_, model_.identity(), stoneWidth_.value()};
    // The pane's stone never fades: the breath opacity is fixed at 1 and fading is off.
    s.being.fadesWhileBreathing = false;
    s.being.reduceMotion = reduceMotion_;
    s.being.breathScale = breathScale_.value();
    s.being.breathOpacity = 1;
    s.line = shownLine_;
    s.lineOpacity = lineOpacity_.value();
    s.lineInk = lineInk_;
    s.frameWidth = frameWidth_.value();
    s.frameHeight = frameHeight(stoneWidth_.value());
    // The pulse dims the pane only while aggravated.
    s.opacity = (model_.aggravated() ? aggBreath_.value() : 1.0) * opacity_.value();
    s.dy = dy_.value();
    s.rot = rot_.value();
    return s;
}

void LivingWindowView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    prepare(painter);
    LivingPaneState s = state();
    // Recorded for breathMovedVisibly, which compares the next breath step against what was last
    // painted.
    paintedBreathScale_ = s.being.breathScale;
    // The exposed rect is set only for a partial repaint, so a full repaint draws everything.
    if (event->rect() != rect()) s.exposed = QRectF(event->rect());
    paintLivingPane(painter, QRectF(rect()), s);
}

void LivingWindowView::mouseReleaseEvent(QMouseEvent* event) {
    // The tap fires only on a left-button release inside the widget, and only when a callback is
    // set.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

// Restarts what hideEvent stopped, and resets lastScore_ so the next change compares against the
// score at showing.
void LivingWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    lastScore_ = model_.score();
    breath_.start();
    startAggBreathIfNeeded();
    if (knocking() && !knockRunning_) knockLoop();
}

void LivingWindowView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    breath_.stop();
    // Invalidates any pulse callback already scheduled, as startAggBreathIfNeeded does.
    ++pulseGeneration_;
    pulseStep_.reset();
    knockStep_.reset();
    // Cleared so showEvent can start the knock loop again.
    knockRunning_ = false;
}

}  // namespace quillfen
