/*
 * Paints a button as its text in a ButtonLook, with an optional rounded shape, focus ring and
 * underline. It provides two QAbstractButton subclasses that take focus by Tab only.
 * paintTextButton draws the text on one line when it fits the padded box, and otherwise as a
 * wrapping text block. TextButton's heightForWidth applies the same fit test, so its measured
 * height matches what is painted. Both buttons click on Return or Enter and pass other keys to
 * QAbstractButton.
 */
#include "UI/TextButton.h"

#include <QKeyEvent>
#include <QPainterPath>

#include <cmath>
#include <optional>

#include "UI/ExactText.h"
#include "UI/FocusRing.h"
#include "UI/Render.h"
#include "UI/TextBlock.h"

namespace quillfen {

namespace {

bool pressesButton(const QKeyEvent* event) {
    // Key_Enter is the keypad key; Space is left to QAbstractButton.
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The button's text as a block that wraps, where one line is wider than its room.
std::optional<TextBlockState> wrappedButtonText(const QString& text, const ButtonLook& look, qreal width) {
    // Text that fits on one line gives no block, and the caller draws it as a single line.
    if (TextMetrics(look.font).horizontalAdvance(text) <= width) return std::nullopt;
    TextBlockState block;
    block.runs = {{text, std::nullopt, false}};
    block.font = look.font;
    block.colour = look.text;
    return block;
}

}  // namespace

void paintTextButton(QPainter& painter, const QRectF& box, const TextButtonState& state) {
    const ButtonLook& look = state.look;
    painter.save();
    if (look.hasShape()) {
        // Inset by half a pixel so the 1-wide outline stays inside the box. The radius is capped
        // at half the shorter side: a 20 by 10 box rounds at 4.5 at most.
        const QRectF shape = box.adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = std::min(look.radius, std::min(shape.width(), shape.height()) / 2);
        painter.setBrush(look.fill);
        painter.setPen(look.outline.alpha() > 0 ? QPen(look.outline, 1) : QPen(Qt::NoPen));
        painter.drawRoundedRect(shape, radius, radius);
    } else if (state.focused) {
        paintFocusRing(painter, box);
    }
    const QRectF textBox = box.marginsRemoved(look.padding);
    if (const auto wrapped = wrappedButtonText(state.text, look, textBox.width())) {
        const qreal height = textHeight(*layoutText(*wrapped, textBox.width()), *wrapped);
        // The wrapped lines are centred vertically as one group.
        paintTextBlock(painter,
                       QRectF(textBox.left(), textBox.center().y() - height / 2, textBox.width(), height),
                       *wrapped);
    } else {
        painter.setPen(look.text);
        drawExactText(painter, textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, state.text,
                      look.font);
    }
    if (look.underline) {
        painter.fillRect(QRectF(textBox.left(), textBox.bottom() - 1, textBox.width(), 1), *look.underline);
    }
    painter.restore();
}

TextButton::TextButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::drawnByControl(*this);
}

void TextButton::setLook(const ButtonLook& look) {
    if (look == look_) return;
    look_ = look;
    // A button with a shape fills its bounds: its ring stands outside it, where the window's
    // ring is drawn; a bare text's ring fits in its padding.
    FocusRing::drawnByControl(*this, !look.hasShape());
    FocusRing::setRadius(*this, look.radius);
    setFont(look.font);
    // A new look can change font and padding, so the size hints are asked for again.
    updateGeometry();
    update();
}

QSize TextButton::sizeHint() const {
    const TextMetrics metrics(look_.font);
    const qreal width = metrics.horizontalAdvance(text()) + look_.padding.left() + look_.padding.right();
    const qreal height = metrics.height() + look_.padding.top() + look_.padding.bottom();
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

int TextButton::heightForWidth(int width) const {
    // The room is the width less the horizontal padding, tested for fit exactly as painting tests
    // it.
    const qreal room = width - look_.padding.left() - look_.padding.right();
    const auto wrapped = wrappedButtonText(text(), look_, room);
    if (!wrapped) return sizeHint().height();
    const qreal height = textHeight(*layoutText(*wrapped, room), *wrapped);
    return static_cast<int>(std::ceil(height + look_.padding.top() + look_.padding.bottom()));
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    paintTextButton(painter, QRectF(rect()), {text(), look_, showsFocus(*this)});
}

void TextButton::keyPressEvent(QKeyEvent* event) {
    // Auto-repeats go to QAbstractButton, so holding the key clicks once.
    if (pressesButton(event) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

RowButton::RowButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    FocusRing::drawnByControl(*this);
}

void RowButton::paintEvent(QPaintEvent*) {
    // Without a visible focus the row paints nothing; its child widgets draw its content.
    if (!showsFocus(*this)) return;
    QPainter painter(this);
    prepare(painter);
    QRectF box(rect());
    // The ring surrounds the focus frame's geometry grown by 6 on each side and 4 above and below,
    // cut to the row's own rectangle.
    if (focusFrame_ != nullptr) box = QRectF(focusFrame_->geometry()).adjusted(-6, -4, 6, 4).intersected(box);
    paintFocusRing(painter, box);
}

void RowButton::keyPressEvent(QKeyEvent* event) {
    if (pressesButton(event) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace quillfen
