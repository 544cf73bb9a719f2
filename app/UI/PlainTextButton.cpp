/*
 * Draws and sizes a button that is only text, optionally underlined and optionally outlined as a
 * capsule. The widget gathers its text, font, colour, underline, padding and stroke into a
 * `PlainTextButtonState` on each paint, and the free function draws from that state. The setters
 * store a value and ask for a repaint; `setCapsule` also changes the size hint, so it updates
 * geometry too.
 */
#include "UI/PlainTextButton.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "UI/ExactText.h"
#include "UI/FocusRing.h"
#include "UI/Render.h"

namespace quillfen {

void paintPlainTextButton(QPainter& painter, const QRectF& box, const PlainTextButtonState& s) {
    painter.save();
    if (s.capsuleStroke.isValid()) {
        // The half-pixel inset centres the one-pixel stroke on whole pixels inside the box, and a
        // radius of half the height gives fully round ends.
        const QRectF capsule = box.adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = capsule.height() / 2;
        painter.setPen(QPen(s.capsuleStroke, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(capsule, radius, radius);
    }
    const QRectF text = box.marginsRemoved(s.padding.toMarginsF());
    const TextMetrics metrics(s.font);
    painter.setPen(s.colour);
    drawExactText(painter, text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, s.text, s.font);
    if (s.underlined) {
        const qreal width = metrics.horizontalAdvance(s.text);
        // The text is vertically centred in the padded box, so the underline sits on the last
        // pixel row of that line: a centre at y 10 with height 14 puts it at y 16.
        const qreal textTop = text.center().y() - metrics.height() / 2;
        painter.fillRect(QRectF(text.left(), textTop + metrics.height() - 1, width, 1), s.colour);
    }
    painter.restore();
}

PlainTextButton::PlainTextButton(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
    : QAbstractButton(parent), colour_(colour) {
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground, true);
}

void PlainTextButton::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

void PlainTextButton::setUnderlined(bool underlined) {
    underlined_ = underlined;
    update();
}

void PlainTextButton::setCapsule(const QMargins& padding, const QColor& stroke) {
    padding_ = padding;
    capsuleStroke_ = stroke;
    // Padding is stored first, so this radius follows the capsule's new height.
    FocusRing::setRadius(*this, sizeHint().height() / 2.0);
    updateGeometry();
    update();
}

void PlainTextButton::setLook(const QFont& font, const QColor& colour) {
    if (font != this->font()) setFont(font);
    setColour(colour);
}

QSize PlainTextButton::sizeHint() const {
    const TextMetrics metrics(font());
    // Rounding up keeps fractional text from being clipped: an advance of 40.3 gives 41 plus the
    // side padding.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + padding_.left() + padding_.right(),
            static_cast<int>(std::ceil(metrics.height())) + padding_.top() + padding_.bottom()};
}

PlainTextButtonState PlainTextButton::state() const {
    return {text(), font(), colour_, underlined_, padding_, capsuleStroke_};
}

void PlainTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    prepare(painter);
    paintPlainTextButton(painter, QRectF(rect()), state());
}

}  // namespace quillfen
