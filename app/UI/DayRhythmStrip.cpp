/*
 * Draws today's rhythm and puts it into words for a screen reader. Two paint functions draw the
 * rounded track with its bars and the hour axis from `DayStripLayout`. `DayRhythmStrip` and
 * `DayAxis` each keep a copy of the strip, repaint it and tell the reader about it when it
 * changes. `NumbersRow` lays out five rolling counts, each read together with its label.
 * `MirrorStrip` stacks the strip above the axis and refreshes both from the model's `today()`
 * whenever the model signals a change. Spoken text is built in words (hours, minutes, am/pm) apart
 * from the drawn short labels.
 */
#include "UI/DayRhythmStrip.h"

#include <QHBoxLayout>
#include <QPainterPath>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "UI/AccessibleViews.h"
#include "UI/DayStripLayout.h"
#include "UI/ExactText.h"
#include "UI/MirrorModel.h"
#include "UI/Render.h"
#include "UI/RollingNumber.h"
#include "UI/Theme.h"
#include "UI/ViewBuilding.h"

namespace quillfen {

namespace {

QString counted(std::int64_t count, const char* one, const char* many) {
    // The singular is used for exactly 1 only, so 0 reads "0 minutes".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

// 45 minutes, 1 hour, 1 hour 5 minutes: the strip's own labels (1h 5m) are read out letter
// by letter.
QString minutesWords(std::int64_t minutes) {
    if (minutes < 60) return counted(minutes, "minute", "minutes");
    // 65 gives "1 hour 5 minutes", 120 gives "2 hours", 45 gives "45 minutes".
    const QString hours = counted(minutes / 60, "hour", "hours");
    return minutes % 60 == 0 ? hours : hours + QLatin1Char(' ') + counted(minutes % 60, "minute", "minutes");
}

// 9:05 am, 2:30 pm, noon; the day's end at 24 is midnight.
QString clockWords(double hour) {
    // Hours are clamped to 0..48 and wrapped to one day: 13.5 gives 810 minutes, "1:30 pm"; 24
    // gives 1440 % 1440 = 0, "midnight"; 9.0833 rounds to 545, "9:05 am".
    const long total = std::lround(std::clamp(hour, 0.0, 48.0) * 60) % (24 * 60);
    if (total == 0) return QStringLiteral("midnight");
    if (total == 12 * 60) return QStringLiteral("noon");
    const long h = total / 60;
    return QStringLiteral("%1:%2 %3")
        .arg(h % 12 == 0 ? 12 : h % 12)
        .arg(total % 60, 2, 10, QLatin1Char('0'))
        .arg(h < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

}  // namespace

void paintDayRhythmStrip(QPainter& painter, const QRectF& canvas, const RhythmStrip& strip) {
    painter.save();
    // Bars are laid out from 0, so the painter is moved to the canvas; save/restore hands the
    // caller its painter unchanged.
    painter.translate(canvas.topLeft());
    const qreal h = canvas.height();
    QPainterPath track;
    track.addRoundedRect(QRectF(0, 0, canvas.width(), h), 6, 6);
    painter.fillPath(track, Theme::faded(Theme::field(), 0.6));
    for (const DayStripLayout::Bar& bar : DayStripLayout::bars(strip, canvas.width())) {
        QPainterPath body;
        body.addRoundedRect(QRectF(bar.x, 0, bar.width, h), 4, 4);
        painter.fillPath(body, Theme::faded(Theme::moss(), bar.opacity));
        // A late run gets a 1.5-pixel ember line along its bottom edge.
        if (bar.late) painter.fillRect(QRectF(bar.x, h - 1.5, bar.width, 1.5), Theme::faded(Theme::ember(), 0.75));
    }
    painter.restore();
}

namespace {
QFont axisFont() {
    return Theme::sans(9.5);
}
}  // namespace

void paintDayAxis(QPainter& painter, const QRectF& canvas, const RhythmStrip& strip) {
    painter.save();
    const QFont font = axisFont();
    painter.setPen(Theme::ink3());
    for (const DayStripLayout::AxisMark& mark :
         DayStripLayout::axisMarks(strip.dayStartHour, strip.dayEndHour, canvas.width())) {
        // Not translated, so marks are offset by the canvas left; the wide box and `TextDontClip`
        // keep a label from being cut at its edge.
        drawExactText(painter,
                      QRectF(canvas.left() + mark.x, canvas.top(), DayStripLayout::kLabelRoom * 4, canvas.height()),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, ViewBuilding::text(mark.label), font);
    }
    painter.restore();
}

DayRhythmStrip::DayRhythmStrip(const RhythmStrip& strip, qreal height, QWidget* parent)
    : QWidget(parent), strip_(strip) {
    setObjectName(QStringLiteral("dayStrip"));
    setAttribute(Qt::WA_TranslucentBackground, true);
    // Height is rounded to whole pixels; the width stretches with the window.
    setFixedHeight(static_cast<int>(std::lround(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The reader has words before the strip is first shown.
    describe();
}

void DayRhythmStrip::setStrip(const RhythmStrip& strip) {
    // An unchanged strip is neither re-announced nor repainted.
    if (strip == strip_) return;
    strip_ = strip;
    describe();
    update();
}

void DayRhythmStrip::describe() {
    // The summary is the name and the run-by-run detail is the description.
    AccessibleViews::say(*this, spokenSummary(strip_), spokenRuns(strip_));
}

QString DayRhythmStrip::spokenSummary(const RhythmStrip& strip) {
    if (strip.runs.empty()) return QStringLiteral("Today's rhythm: no run of work yet");
    QString words =
        QStringLiteral("Today's rhythm: %1, %2 in all, the longest %3")
            .arg(counted(static_cast<std::int64_t>(strip.runs.size()), "run of work", "runs of work"),
                 minutesWords(strip.activeMinutes()), minutesWords(strip.longestRunMinutes()));
    // 3 runs, 95 minutes, longest 50, one strained, late: "Today's rhythm: 3 runs of work, 1 hour
    // 35 minutes in all, the longest 50 minutes, 1 of them busy, working late". A single busy run
    // reads just ", busy".
    if (const int busy = strip.strainedRunCount(); busy > 0)
        words +=
            strip.runs.size() == 1 ? QStringLiteral(", busy") : QStringLiteral(", %1 of them busy").arg(busy);
    if (strip.hasLateWork()) words += QStringLiteral(", working late");
    return words;
}

QString DayRhythmStrip::spokenRuns(const RhythmStrip& strip) {
    QStringList runs;
    for (const RhythmStrip::Run& run : strip.runs) {
        QString words =
            QStringLiteral("%1 to %2, %3, %4 an hour")
                .arg(clockWords(run.startHour), clockWords(run.endHour), minutesWords(run.minutes),
                     counted(run.switchesPerHour, "switch", "switches"));
        if (run.late) words += QStringLiteral(", late");
        runs << words;
    }
    return runs.join(QStringLiteral("; "));
}

void DayRhythmStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    // Painted over the whole widget.
    paintDayRhythmStrip(painter, QRectF(rect()), strip_);
}

DayAxis::DayAxis(const RhythmStrip& strip, QWidget* parent) : QWidget(parent), strip_(strip) {
    setObjectName(QStringLiteral("dayAxis"));
    setAttribute(Qt::WA_TranslucentBackground, true);
    // As tall as its hours at the desktop's text size, which the window is built again for.
    setFixedHeight(std::max(kHeight, static_cast<int>(std::ceil(TextMetrics(axisFont()).height()))));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AccessibleViews::say(*this, spokenHours(strip_));
}

void DayAxis::setStrip(const RhythmStrip& strip) {
    // Only the day's span changes the axis, so a change to the runs alone is neither announced nor
    // repainted.
    if (strip.dayStartHour == strip_.dayStartHour && strip.dayEndHour == strip_.dayEndHour) return;
    strip_ = strip;
    AccessibleViews::say(*this, spokenHours(strip_));
    update();
}

QString DayAxis::spokenHours(const RhythmStrip& strip) {
    return QStringLiteral("The day from %1 to %2")
        .arg(clockWords(strip.dayStartHour), clockWords(strip.dayEndHour));
}

std::string DayAxis::hourLabel(int hour) {
    return DayStripLayout::hourLabel(hour);
}

void DayAxis::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    paintDayAxis(painter, QRectF(rect()), strip_);
}

NumbersRow::NumbersRow(const Counts& counts, QWidget* parent, AnimationDriver& driver) : QWidget(parent) {
    setObjectName(QStringLiteral("numbers"));
    struct Stat {
        const char* name;
        const char* label;
    };
    // Read in step with `values_`, which must not hold more entries than this table has.
    static constexpr Stat kStats[] = {{"longestRunMin", "longest run"},
                                      {"switchesPerHour", "switches / hr"},
                                      {"pullsLast10m", "pulls / 10m"},
                                      {"pullsToday", "pulls today"},
                                      {"loopsToday", "loops today"}};
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < values_.size(); ++i) {
        // A hairline stands between neighbours, none before the first.
        if (i > 0) {
            QWidget* rule = ViewBuilding::hairline(Qt::Vertical);
            rule->setFixedHeight(26);
            layout->addWidget(ViewBuilding::padded(rule, {0, 2, 0, 0}), 0, Qt::AlignTop);
        }
        RollingNumber::Format format;
        // Only the longest run is shown as a run label; the others keep the number's default
        // format.
        if (i == 0) format = [](long long m) { return ViewBuilding::text(runLabel(m)); };
        // Made without a parent; the column layout below places it inside `stat`, which
        // `setCounts` relies on.
        auto* value = new RollingNumber(format, nullptr, driver);
        value->setObjectName(QString::fromLatin1(kStats[i].name));
        value->setFont(Theme::sans(18, QFont::Medium));
        ViewBuilding::setColour(value, Theme::ink());
        values_[i] = value;

        auto* stat = new QWidget;
        stat->setObjectName(QString::fromLatin1(kStats[i].name) + QStringLiteral("Stat"));
        // The five share the row's width equally, whatever their texts.
        stat->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(stat);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(value);
        // A label wraps where larger text leaves its fifth of the row too narrow.
        column->addWidget(ViewBuilding::label("", Theme::sans(10), Theme::ink3(), true,
                                              QString::fromLatin1(kStats[i].label)));
        // Item 0 is the value and item 1 the label just added.
        column->itemAt(1)->widget()->setObjectName(QString::fromLatin1(kStats[i].name) + QStringLiteral("Label"));
        layout->addWidget(stat, 1, Qt::AlignTop);
        // A count alone says nothing: a reader hears it with what it counts.
        AccessibleViews::readAsOne(*stat);
    }
    // Values are filled only once every widget exists.
    setCounts(counts);
}

void NumbersRow::setCounts(const Counts& counts) {
    // This order must match `kStats`.
    const int values[] = {counts.longestRunMin, counts.switchesPerHour, counts.pullsLast10m, counts.pullsToday,
                          counts.loopsToday};
    QStringList figures;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        values_[i]->setValue(values[i]);
        // Read again after the new value is set, so the reader hears the new figure and is told
        // once of the change.
        figures << AccessibleViews::readAsOne(*values_[i]->parentWidget());
    }
    // The day's figures are what the window says as it opens (the rhythm window's region holds them).
    spoken_ = figures.join(QStringLiteral(", "));
}

void NumbersRow::setReduceMotion(bool reduce) {
    // Passed on to each count, which then either rolls or jumps to its value.
    for (RollingNumber* value : values_) value->setReduceMotion(reduce);
}

std::string NumbersRow::runLabel(std::int64_t minutes) {
    return DayStripLayout::runLabel(minutes);
}

MirrorStrip::MirrorStrip(MirrorModel& model, qreal height, QWidget* parent)
    : QWidget(parent),
      model_(model),
      strip_(new DayRhythmStrip(model.today(), height)),
      axis_(new DayAxis(model.today())) {
    setObjectName(QStringLiteral("mirrorStrip"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(strip_);
    layout->addWidget(axis_);
    // Each `setStrip` ignores an unchanged strip, so a model change that leaves today alone costs
    // nothing.
    connect(&model_, &MirrorModel::changed, this, &MirrorStrip::refresh);
}

void MirrorStrip::refresh() {
    strip_->setStrip(model_.today());
    axis_->setStrip(model_.today());
}

}  // namespace quillfen
