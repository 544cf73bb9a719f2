/*
 * Builds a QTextDocument from a TextBlockState in the drawn font's units, measures it back into
 * pixels, paints it, and wraps it in a widget whose height follows its width. layoutText does the
 * layout; laidOutScale and textHeight turn its measures into pixels; paintTextBlock lays the text
 * out again on every paint. TextBlock keeps runs, spacing, alignment and opacity in its own state,
 * and current() adds the widget's font and colour. The widget caches its last measured height and
 * ideal size until changedText clears them.
 */
#include "UI/TextBlock.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>

#include <algorithm>
#include <cmath>

#include "UI/ExactText.h"
#include "UI/Theme.h"

namespace quillfen {

QString TextBlockState::plainText() const {
    QString text;
    for (const Run& run : runs) text += run.text;
    return text;
}

std::unique_ptr<QTextDocument> layoutText(const TextBlockState& state, qreal width) {
    // Laid out in the drawn font's units: a half-pixel size at twice, to be drawn at a half.
    const Theme::DrawnFont drawn = Theme::drawnFont(state.font);
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setDefaultFont(drawn.font);
    QTextOption option(state.alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);

    QTextCursor cursor(doc.get());
    QTextBlockFormat block;
    block.setAlignment(state.alignment);
    // LineDistanceHeight adds this much between lines rather than setting their height. It is
    // divided by the scale because the layout is in drawn-font units: spacing 4 with a 14.5-pixel
    // font at scale 0.5 becomes 8 units.
    block.setLineHeight(state.lineSpacing / drawn.scale, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    for (const auto& run : state.runs) {
        QTextCharFormat format;
        format.setFont(drawn.font);
        format.setForeground(run.colour.value_or(state.colour));
        format.setFontUnderline(run.underline);
        // A line break typed into a run stays inside the one paragraph.
        QString text = run.text;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        cursor.insertText(text, format);
    }
    // A negative width passes through unchanged, so the document does not wrap. A positive width
    // becomes layout units: 200 pixels at scale 0.5 gives 400.
    doc->setTextWidth(width < 0 ? width : width / drawn.scale);
    return doc;
}

qreal laidOutScale(const TextBlockState& state) {
    return Theme::drawnFont(state.font).scale;
}

qreal textHeight(const QTextDocument& laidOut, const TextBlockState& state) {
    const qreal height = laidOut.size().height() * laidOutScale(state);
    // Drops the spacing below the last line: a layout 44 units tall at scale 0.5 is 22 pixels, and
    // with spacing 4 the text is 18. A height not above the spacing is kept whole.
    return height > state.lineSpacing ? height - state.lineSpacing : height;
}

void paintTextBlock(QPainter& painter, const QRectF& box, const TextBlockState& state) {
    // No runs, or an opacity that is zero, negative or NaN, draws nothing.
    if (state.runs.empty() || !(state.opacity > 0)) return;
    auto doc = layoutText(state, box.width());
    painter.save();
    // Multiplies into whatever opacity the painter already carries; any opacity above 1 draws as
    // 1.
    painter.setOpacity(painter.opacity() * std::min(1.0, state.opacity));
    painter.translate(box.topLeft());
    const qreal scale = laidOutScale(state);
    painter.scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, state.colour);
    // The painter is now in layout units, so the clip is the box divided by the scale.
    context.clip = QRectF(QPointF(0, 0), box.size() / scale);
    doc->documentLayout()->draw(&painter, context);
    painter.restore();
}

TextBlock::TextBlock(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::setText(const QString& text) {
    setRuns({TextBlockState::Run{text, std::nullopt, false}});
}

void TextBlock::setRuns(std::vector<TextBlockState::Run> runs) {
    // Equal runs change nothing, so no remeasure and no name-changed event follow.
    if (runs == state_.runs) return;
    state_.runs = std::move(runs);
    changedText();
    // A reader hears the block's text as its name.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

void TextBlock::setColour(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    // Setting the palette raises a PaletteChange, which reaches changeEvent and remeasures the
    // text.
    setPalette(p);
}

QColor TextBlock::colour() const {
    return palette().color(QPalette::WindowText);
}

void TextBlock::setLineSpacing(qreal spacing) {
    if (spacing == state_.lineSpacing) return;
    state_.lineSpacing = spacing;
    changedText();
}

void TextBlock::setOpacity(double opacity) {
    if (opacity == state_.opacity) return;
    state_.opacity = opacity;
    update();
}

void TextBlock::setAlignment(Qt::Alignment alignment) {
    if (alignment == state_.alignment) return;
    state_.alignment = alignment;
    changedText();
}

TextBlockState TextBlock::current() const {
    TextBlockState s = state_;
    s.font = font();
    s.colour = colour();
    return s;
}

void TextBlock::changedText() {
    // Puts the width cache back to its initial -2, so the next heightForWidth measures again.
    // sizeHint lays out anew, and updateGeometry makes the layout ask for both.
    measuredWidth_ = -2;
    idealSize_.reset();
    updateGeometry();
    update();
}

int TextBlock::heightForWidth(int width) const {
    // Only the last width asked for is remembered.
    if (width != measuredWidth_) {
        TextBlockState s = current();
        measuredHeight_ = static_cast<int>(std::ceil(textHeight(*layoutText(s, width), s)));
        measuredWidth_ = width;
    }
    return measuredHeight_;
}

QSize TextBlock::sizeHint() const {
    if (!idealSize_) {
        TextBlockState s = current();
        auto doc = layoutText(s, -1);
        // The ideal size is the unwrapped layout: its widest line by its height without the
        // trailing spacing, both in pixels and rounded up.
        idealSize_ = QSize(static_cast<int>(std::ceil(doc->idealWidth() * laidOutScale(s))),
                           static_cast<int>(std::ceil(textHeight(*doc, s))));
    }
    return *idealSize_;
}

QSize TextBlock::minimumSizeHint() const {
    // Zero width lets a layout squeeze the block, which then wraps; the height is one line of the
    // widget's font.
    return {0, static_cast<int>(std::ceil(TextMetrics(font()).height()))};
}

void TextBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paintTextBlock(painter, QRectF(rect()), current());
}

void TextBlock::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) changedText();
}

}  // namespace quillfen
