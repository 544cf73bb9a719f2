#include "UI/TextButton.h"

#include <QKeyEvent>
#include <QPainterPath>

#include <cmath>

#include "UI/ExactText.h"
#include "UI/FocusRing.h"
#include "UI/Render.h"

namespace quillfen {

namespace {

bool pressesButton(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

void paintTextButton(QPainter& painter, const QRectF& box, const TextButtonState& state) {
    const ButtonLook& look = state.look;
    painter.save();
    if (look.hasShape()) {
        const QRectF shape = box.adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = std::min(look.radius, std::min(shape.width(), shape.height()) / 2);
        painter.setBrush(look.fill);
        painter.setPen(look.outline.alpha() > 0 ? QPen(look.outline, 1) : QPen(Qt::NoPen));
        painter.drawRoundedRect(shape, radius, radius);
    } else if (state.focused) {
        paintFocusRing(painter, box);
    }
    const QRectF textBox = box.marginsRemoved(look.padding);
    painter.setPen(look.text);
    drawExactText(painter, textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, state.text, look.font);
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
    updateGeometry();
    update();
}

QSize TextButton::sizeHint() const {
    const TextMetrics metrics(look_.font);
    const qreal width = metrics.horizontalAdvance(text()) + look_.padding.left() + look_.padding.right();
    const qreal height = metrics.height() + look_.padding.top() + look_.padding.bottom();
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    paintTextButton(painter, QRectF(rect()), {text(), look_, showsFocus(*this)});
}

void TextButton::keyPressEvent(QKeyEvent* event) {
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
    if (!showsFocus(*this)) return;
    QPainter painter(this);
    prepare(painter);
    QRectF box(rect());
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
