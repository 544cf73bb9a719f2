/*
 * Draws a week as a smooth ridge line with a filled area below it and a marker on the last point,
 * which is today. It also tells a screen reader what each day's hill means. The heights come from
 * `WeekLandscape::ridges`. The words are recovered by comparing each height with
 * `WeekLandscape::height` for each row of `kMeanings`, so the speech follows whatever heights that
 * function gives. `setWeek` redescribes and repaints only when the ridges or the score change.
 */
#include "UI/HillLandscape.h"

#include <QPen>
#include <QStringList>

#include <iterator>

#include "UI/AccessibleViews.h"
#include "UI/Render.h"
#include "UI/Theme.h"
#include "UI/WeekLandscape.h"

namespace quillfen {

namespace {

constexpr qreal kHeight = 96;

// What a day's hill says, read back from its height, so that the words are always those of the
// hill drawn. Highest first.
struct HillMeaning {
    bool observed, wentLong, fragmented;
    const char* day;
    const char* hill;
};
constexpr HillMeaning kMeanings[] = {
    {true, true, true, "went long and scattered", "the highest hill"},
    {true, true, false, "went long", "a high hill"},
    {true, false, true, "scattered", "a middling hill"},
    {true, false, false, "even", "a low hill"},
    {false, false, false, "not seen", "flat"},
};

// The comparison is exact and the first match wins, scanning highest first. A height matching no
// row reads as the last row, "not seen, flat".
const HillMeaning& meaningOf(double ridge) {
    for (const HillMeaning& meaning : kMeanings)
        if (WeekLandscape::height(meaning.observed, meaning.wentLong, meaning.fragmented) == ridge)
            return meaning;
    return kMeanings[std::size(kMeanings) - 1];
}

// The last ridge is today; `spokenDays` passes `size - 1 - i`.
QString dayName(std::size_t daysAgo) {
    if (daysAgo == 0) return QStringLiteral("today");
    if (daysAgo == 1) return QStringLiteral("yesterday");
    return QStringLiteral("%1 days ago").arg(daysAgo);
}

}  // namespace

HillGeometry HillLandscape::geometry(const QSizeF& size, const std::vector<double>& ridges) {
    const qreal w = size.width();
    const qreal h = size.height();
    const std::size_t n = ridges.size();
    // With n points there are n − 1 gaps across the width: 7 ridges over 300 give a step of 50.
    const qreal step = n >= 2 ? w / static_cast<qreal>(n - 1) : w;
    // A ridge of 0 sits at 94% of the height and a ridge of 1 at 10%; for a height of 96 these are
    // 90.24 and 9.6.
    const qreal base = 0.94 * h;
    const qreal top = 0.1 * h;
    auto y = [&](double v) { return base - (base - top) * v; };

    HillGeometry g;
    if (n == 0) return g;
    g.line.moveTo(0, y(ridges[0]));
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Both control points sit at the gap's midpoint, one at each end's height, so the curve
        // leaves and reaches every point level.
        const qreal mid = step * (static_cast<qreal>(i) + 0.5);
        g.line.cubicTo(mid, y(ridges[i]), mid, y(ridges[i + 1]), step * static_cast<qreal>(i + 1), y(ridges[i + 1]));
    }
    // The fill is the ridge line closed down through both bottom corners.
    g.fill = g.line;
    g.fill.lineTo(w, h);
    g.fill.lineTo(0, h);
    g.fill.closeSubpath();
    g.todayDot = QPointF(step * static_cast<qreal>(n - 1), y(ridges[n - 1]));
    return g;
}

void paintHillLandscape(QPainter& painter, const QRectF& canvas, const HillLandscapeState& state) {
    const HillGeometry g = HillLandscape::geometry(canvas.size(), state.ridges);
    // For an empty week `geometry` returns empty paths, and nothing is drawn.
    if (state.ridges.empty()) return;
    painter.save();
    painter.translate(canvas.topLeft());
    // Above 0.6 the week is heavy: the same threshold as the spoken ", a heavy week".
    painter.fillPath(g.fill, state.score > 0.6 ? Theme::hillFillHeavy() : Theme::hillFill());
    painter.setPen(QPen(Theme::mossSoft(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(g.line);
    // The marker is a 6-point circle whose 1.5 line is drawn inside its frame.
    painter.setPen(QPen(Theme::ember(), 1.5));
    painter.drawEllipse(g.todayDot, 3 - 0.75, 3 - 0.75);
    painter.restore();
}

HillLandscape::HillLandscape(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hills"));
    setAttribute(Qt::WA_TranslucentBackground, true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Starts from the ridges an empty week gives, so there is something to draw and describe
    // before `setWeek`.
    state_.ridges = WeekLandscape::ridges(std::vector<AgentSummary::DayMark>{}, kDays);
    describe();
}

QSize HillLandscape::sizeHint() const {
    return {200, static_cast<int>(kHeight)};
}

void HillLandscape::setWeek(const std::vector<AgentSummary::DayMark>& week, double score) {
    HillLandscapeState next{WeekLandscape::ridges(week, kDays), score};
    if (next.ridges == state_.ridges && next.score == state_.score) return;
    state_ = std::move(next);
    describe();
    update();
}

void HillLandscape::describe() {
    AccessibleViews::say(*this, spokenWeek(state_), spokenDays(state_));
}

QString HillLandscape::spokenWeek(const HillLandscapeState& state) {
    int seen = 0, wentLong = 0, scattered = 0;
    for (double ridge : state.ridges) {
        const HillMeaning& meaning = meaningOf(ridge);
        // Each flag adds 0 or 1.
        seen += meaning.observed;
        wentLong += meaning.wentLong;
        scattered += meaning.fragmented;
    }
    // For example: "This week: 5 of 7 days seen, 2 went long, 1 scattered".
    QString words = QStringLiteral("This week: %1 of %2 days seen, %3 went long, %4 scattered")
                        .arg(seen)
                        .arg(state.ridges.size())
                        .arg(wentLong)
                        .arg(scattered);
    if (state.score > 0.6) words += QStringLiteral(", a heavy week");
    return words;
}

QString HillLandscape::spokenDays(const HillLandscapeState& state) {
    QStringList days;
    for (std::size_t i = 0; i < state.ridges.size(); ++i) {
        const HillMeaning& meaning = meaningOf(state.ridges[i]);
        // With 7 ridges, index 0 is read as "6 days ago" and index 6 as "today".
        days << QStringLiteral("%1: %2, %3")
                    .arg(dayName(state.ridges.size() - 1 - i), QLatin1String(meaning.day),
                         QLatin1String(meaning.hill));
    }
    return days.join(QStringLiteral("; "));
}

void HillLandscape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    // The hills are drawn in the widget's rect, inset by `kBleed` on every side.
    paintHillLandscape(painter, QRectF(rect()).adjusted(kBleed, kBleed, -kBleed, -kBleed), state_);
}

}  // namespace quillfen
