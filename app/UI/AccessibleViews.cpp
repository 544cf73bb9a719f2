#include "UI/AccessibleViews.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QStackedWidget>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <tuple>

#include "UI/DayRhythmStrip.h"
#include "UI/GlyphMark.h"
#include "UI/HillLandscape.h"
#include "UI/LivingWindowView.h"
#include "UI/MossToggle.h"
#include "UI/PlainTextButton.h"
#include "UI/PresenceView.h"
#include "UI/Render.h"
#include "UI/RollingNumber.h"
#include "UI/StoneBeing.h"
#include "UI/TextBlock.h"
#include "UI/TextButton.h"

namespace quillfen::AccessibleViews {

namespace {

// A text as it is laid out in its widget: the document, where its top-left corner stands in
// the widget, and how many of the widget's points one of the document's units is.
struct LaidOutText {
    std::unique_ptr<QTextDocument> document;
    QPointF origin;
    qreal scale = 1;
};

// Text that is read, never edited: the whole of it, and where each character stands, which a
// reader's review of the screen and its mouse review ask for.
class ReadOnlyText : public QAccessibleTextInterface {
public:
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString whole = plainText();
        startOffset = std::clamp(startOffset, 0, static_cast<int>(whole.size()));
        endOffset = endOffset < 0 ? static_cast<int>(whole.size())
                                  : std::clamp(endOffset, startOffset, static_cast<int>(whole.size()));
        return whole.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(plainText().size()); }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

protected:
    // The text as the reader is handed it.
    virtual QString plainText() const = 0;
};

class StaticTextAccessible : public QAccessibleWidget, public ReadOnlyText {
public:
    explicit StaticTextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) return plainText();
        return QAccessibleWidget::text(kind);
    }
    using ReadOnlyText::text;

    QRect characterRect(int offset) const override {
        const LaidOutText laid = laidOut();
        const QTextBlock block = laid.document->findBlock(offset);
        if (!block.isValid() || block.layout() == nullptr) return {};
        const int inBlock = offset - block.position();
        const QTextLine line = block.layout()->lineForTextPosition(inBlock);
        if (!line.isValid()) return {};
        const qreal from = line.cursorToX(inBlock);
        const qreal to = line.cursorToX(inBlock + 1);
        const QPointF corner = block.layout()->position() + QPointF(std::min(from, to), line.y());
        const QRectF box(laid.origin + corner * laid.scale,
                         QSizeF(std::abs(to - from), line.height()) * laid.scale);
        return {widget()->mapToGlobal(box.topLeft().toPoint()), box.size().toSize()};
    }

    int offsetAtPoint(const QPoint& point) const override {
        const LaidOutText laid = laidOut();
        const QPointF inDocument = (QPointF(widget()->mapFromGlobal(point)) - laid.origin) / laid.scale;
        for (QTextBlock block = laid.document->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            const QPointF inBlock = inDocument - layout->position();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                if (inBlock.y() >= line.y() && inBlock.y() < line.y() + line.height())
                    return block.position() + line.xToCursor(inBlock.x(), QTextLine::CursorOnCharacter);
            }
        }
        return -1;
    }

protected:
    // Its offsets are the layout's.
    virtual LaidOutText layOut() const = 0;

private:
    // A document makes its lines only when asked for its size.
    LaidOutText laidOut() const {
        LaidOutText laid = layOut();
        static_cast<void>(laid.document->size());
        return laid;
    }
};

class TextBlockAccessible final : public StaticTextAccessible {
public:
    using StaticTextAccessible::StaticTextAccessible;

private:
    const TextBlock& block() const { return *static_cast<const TextBlock*>(widget()); }
    // A line break typed into a run is laid out as a line separator: one character either way.
    QString plainText() const override { return block().text(); }
    LaidOutText layOut() const override {
        const TextBlockState state = block().current();
        return {layoutText(state, block().width()), QPointF(0, 0), laidOutScale(state)};
    }
};

class LabelAccessible : public StaticTextAccessible {
public:
    using StaticTextAccessible::StaticTextAccessible;

protected:
    const QLabel& label() const { return *static_cast<const QLabel*>(widget()); }
    // What the label says, as the reader should have it.
    virtual QString shown() const { return label().text(); }

private:
    bool rich() const {
        return label().textFormat() == Qt::RichText ||
               (label().textFormat() == Qt::AutoText && Qt::mightBeRichText(shown()));
    }
    QString plainText() const override { return rich() ? layOut().document->toPlainText() : shown(); }
    // As near to the label's own layout as its public face allows: its font, its contents
    // rectangle, its wrapping and its alignment.
    LaidOutText layOut() const override {
        LaidOutText laid{std::make_unique<QTextDocument>(), {}, 1};
        QTextDocument& document = *laid.document;
        document.setDocumentMargin(0);
        document.setDefaultFont(label().font());
        QTextOption option(label().alignment() & Qt::AlignHorizontal_Mask);
        option.setWrapMode(label().wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
        document.setDefaultTextOption(option);
        if (rich())
            document.setHtml(shown());
        else
            document.setPlainText(shown());
        const QRect room = label().contentsRect();
        document.setTextWidth(room.width());
        const qreal spare = room.height() - document.size().height();
        const Qt::Alignment vertical = label().alignment() & Qt::AlignVertical_Mask;
        const qreal down = vertical & Qt::AlignTop ? 0 : vertical & Qt::AlignBottom ? spare : spare / 2;
        laid.origin = QPointF(room.topLeft()) + QPointF(0, std::max<qreal>(0, down));
        return laid;
    }
};

// A count read as the value it rolls to, its name and its text alike, whichever frame of the roll
// is drawn when the reader asks.
class RollingNumberAccessible final : public LabelAccessible {
public:
    using LabelAccessible::LabelAccessible;

private:
    QString shown() const override { return static_cast<const RollingNumber&>(label()).settledText(); }
};

constexpr const char* kChosen = "chosen";

// The application's own buttons, as Qt's account of a button has them (a push button, a check box,
// one of several a radio button), but acted on as a click: Qt toggles a checkable one without
// clicking it, which these buttons' owners never hear, and for which the switch's knob does not
// move. A row's label widgets are the button's name and description, not more objects.
class ButtonAccessible final : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::Role role() const override {
        if (isChoice() || (button().isCheckable() && button().autoExclusive()))
            return QAccessible::RadioButton;
        return button().isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) return button().text();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = button().isCheckable() || isChoice();
        state.checked = isChoice() ? button().property(kChosen).toBool() : button().isChecked();
        state.pressed = button().isDown();
        return state;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override {
        QStringList names;
        if (button().isEnabled())
            names << (button().isCheckable() || isChoice() ? QAccessibleActionInterface::toggleAction()
                                                           : QAccessibleActionInterface::pressAction());
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == QAccessibleActionInterface::pressAction() ||
            action == QAccessibleActionInterface::toggleAction()) {
            if (button().isEnabled()) button().click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton& button() const { return *static_cast<QAbstractButton*>(widget()); }
    bool isChoice() const { return button().property(kChosen).isValid(); }
};

constexpr const char* kSpokenName = "spokenName";
constexpr const char* kSpokenDescription = "spokenDescription";

// A drawing whose words its view gives through `say`.
class GraphicAccessible final : public QAccessibleWidget {
public:
    explicit GraphicAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}

    QString text(QAccessible::Text kind) const override {
        const char* said = kind == QAccessible::Name          ? kSpokenName
                           : kind == QAccessible::Description ? kSpokenDescription
                                                              : nullptr;
        if (said != nullptr && widget()->property(said).isValid()) return widget()->property(said).toString();
        return QAccessibleWidget::text(kind);
    }
};

constexpr const char* kRegion = "readerRegion";
constexpr const char* kReadAsOne = "readAsOne";

// The texts of a group read as one, in the order they were laid in, each with its offset in the
// whole: one space stands between two.
struct TextPiece {
    QAccessibleInterface* accessible;
    QAccessibleTextInterface* text;
    int from;
    int length;
};
std::vector<TextPiece> piecesOf(const QWidget& group) {
    std::vector<TextPiece> pieces;
    int at = 0;
    for (QWidget* widget : group.findChildren<QWidget*>()) {
        if (widget->isHidden()) continue;
        QAccessibleInterface* below = QAccessible::queryAccessibleInterface(widget);
        QAccessibleTextInterface* text = below != nullptr ? below->textInterface() : nullptr;
        if (text == nullptr || text->characterCount() == 0) continue;
        pieces.push_back({below, text, at, text->characterCount()});
        at += text->characterCount() + 1;
    }
    return pieces;
}
QString wholeOf(const QWidget& group) {
    QStringList words;
    for (const TextPiece& piece : piecesOf(group))
        words << piece.text->text(0, piece.length);
    return words.join(QLatin1Char(' '));
}

// A plain widget of ours: a window (Qt calls it a client area, which AT-SPI hands over as a
// filler, and a reader then neither speaks the window as it opens nor finds it as a window), a
// region a reader enters as one, a group of texts read as one, or else the client area it is to Qt.
// Asked each time, as the views mark them after Qt may already have made this.
class PlainWidgetAccessible final : public QAccessibleWidget, public ReadOnlyText {
public:
    explicit PlainWidgetAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    QAccessible::Role role() const override {
        if (widget()->isWindow()) return QAccessible::Window;
        if (widget()->property(kRegion).toBool()) return QAccessible::Grouping;
        if (one()) return QAccessible::StaticText;
        return QAccessibleWidget::role();
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface && one()) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && one() && widget()->accessibleName().isEmpty()) return plainText();
        return QAccessibleWidget::text(kind);
    }
    using ReadOnlyText::text;
    int childCount() const override { return one() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return one() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return one() ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    QRect characterRect(int offset) const override {
        for (const TextPiece& piece : piecesOf(*widget()))
            if (offset >= piece.from && offset < piece.from + piece.length)
                return piece.text->characterRect(offset - piece.from);
        return {};
    }
    int offsetAtPoint(const QPoint& point) const override {
        // Asked only of the text the point is in: a label answers for a point outside it too.
        for (const TextPiece& piece : piecesOf(*widget()))
            if (piece.accessible->rect().contains(point))
                if (const int offset = piece.text->offsetAtPoint(point); offset >= 0) return piece.from + offset;
        return -1;
    }

private:
    bool one() const { return widget()->property(kReadAsOne).isValid(); }
    QString plainText() const override { return wholeOf(*widget()); }
};

// A view that scrolls is named only while it holds the focus: a reader then speaks it as the stop
// it is, and passes over it, as a part that only lays others out, while the focus is on a control
// inside it, rather than speaking its name and every text in it again with each control.
class ScrollViewAccessible final : public QAccessibleWidget {
public:
    explicit ScrollViewAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {
        widget->installEventFilter(new FocusTold(widget));
    }
    QString text(QAccessible::Text kind) const override {
        if ((kind == QAccessible::Name || kind == QAccessible::Description) && !widget()->hasFocus())
            return {};
        return QAccessibleWidget::text(kind);
    }

private:
    class FocusTold final : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
                QAccessibleEvent changed(watched, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&changed);
            }
            return false;
        }
    };
};

// A stack of pages, each a child in its place, in a part that only lays them out, which a reader
// passes over. Qt's account is a layered pane, which a reader speaks by its kind alone.
class PageStackAccessible final : public QAccessibleWidget {
public:
    explicit PageStackAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}
    int childCount() const override { return stack().count(); }
    QAccessibleInterface* child(int index) const override {
        QWidget* page = stack().widget(index);
        return page != nullptr ? QAccessible::queryAccessibleInterface(page) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() != nullptr && child->object()->isWidgetType()
                   ? stack().indexOf(static_cast<QWidget*>(child->object()))
                   : -1;
    }

private:
    QStackedWidget& stack() const { return *static_cast<QStackedWidget*>(widget()); }
};

template <typename View>
bool is(const QString& className) {
    return className == QLatin1String(View::staticMetaObject.className());
}

QAccessibleInterface* interfaceFor(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    if (is<TextBlock>(className)) return new TextBlockAccessible(widget);
    if (is<TextButton>(className) || is<RowButton>(className) || is<PlainTextButton>(className) ||
        is<MossToggle>(className))
        return new ButtonAccessible(static_cast<QAbstractButton*>(widget));
    if (is<RollingNumber>(className)) return new RollingNumberAccessible(widget);
    // A label showing a picture is Qt's to describe.
    if (className == QLatin1String("QLabel")) {
        const auto* label = static_cast<QLabel*>(widget);
        if (!label->pixmap().isNull() || !label->picture().isNull()) return nullptr;
        return new LabelAccessible(widget);
    }
    // Each of these names itself in words for what it draws.
    if (is<StoneBeing>(className) || is<DayRhythmStrip>(className) || is<DayAxis>(className) ||
        is<HillLandscape>(className) || is<GlyphMark>(className) || is<LivingWindowView>(className) ||
        is<PresenceView>(className))
        return new GraphicAccessible(widget);
    if (is<DrawingWidget>(className) && !widget->accessibleName().isEmpty())
        return new GraphicAccessible(widget);
    // A view of ours that scrolls, which Tab reaches while it scrolls: a panel named for what
    // scrolls. Qt's account is a client area, a filler, which a reader passes over in silence.
    if (className == QLatin1String("QScrollArea") && (widget->objectName() == QLatin1String("scroll") ||
                                                      widget->objectName() == QLatin1String("windowScroll")))
        return new ScrollViewAccessible(widget);
    if (className == QLatin1String("QStackedWidget")) return new PageStackAccessible(widget);
    // Reached only when nothing more particular spoke for the widget.
    if (className == QLatin1String("QWidget")) return new PlainWidgetAccessible(widget);
    return nullptr;
}

}  // namespace

void say(QWidget& drawing, const QString& name, const QString& description) {
    // Kept apart from the accessible name Qt keeps, so that the reader is told once, here, and
    // only of what changed.
    for (auto [property, words, change] :
         {std::tuple{kSpokenName, &name, QAccessible::NameChanged},
          std::tuple{kSpokenDescription, &description, QAccessible::DescriptionChanged}}) {
        if (drawing.property(property).isValid() && drawing.property(property).toString() == *words) continue;
        drawing.setProperty(property, *words);
        QAccessibleEvent changed(&drawing, change);
        QAccessible::updateAccessibility(&changed);
    }
}

void choose(QAbstractButton& option, bool chosen) {
    if (option.property(kChosen).isValid() && option.property(kChosen).toBool() == chosen) return;
    option.setProperty(kChosen, chosen);
    QAccessible::State checked;
    checked.checked = true;
    QAccessibleStateChangeEvent changed(&option, checked);
    QAccessible::updateAccessibility(&changed);
}

void region(QWidget& part, const QString& name, const QString& description) {
    part.setProperty(kRegion, true);
    if (part.accessibleName() != name) part.setAccessibleName(name);
    if (part.accessibleDescription() != description) part.setAccessibleDescription(description);
}

QString readAsOne(QWidget& group) {
    const QString whole = wholeOf(group);
    const QVariant told = group.property(kReadAsOne);
    group.setProperty(kReadAsOne, whole);
    if (told.isValid() && told.toString() != whole) {
        QAccessibleEvent changed(&group, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    return whole;
}

void install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&interfaceFor);
}

}  // namespace quillfen::AccessibleViews
