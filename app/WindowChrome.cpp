#include "WindowChrome.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "ApplicationService.h"
#include "UI/LivingWindowView.h"
#include "UI/Theme.h"
#include "UI/ViewBuilding.h"
#include "platform/WindowHints.h"

namespace quillfen {

namespace {

std::string& actionsBusName() {
    static std::string name;
    return name;
}

// The frame the window manager last drew around one of the windows: the next one's is most likely
// the same.
std::optional<QMargins>& lastFrame() {
    static std::optional<QMargins> frame;
    return frame;
}

// Before any window has been framed: a title bar and borders as large as the common window
// managers draw them, in the screen's pixels. Too large, the window is a little smaller than it
// could be; too small, it would have to move once framed.
QMargins estimatedFrame(const QWidget& window, const QScreen& screen) {
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    if (lastFrame()) return *lastFrame();
    const auto points = [&](int pixels) {
        return static_cast<int>(std::ceil(pixels / screen.devicePixelRatio()));
    };
    return {points(2), points(38), points(2), points(6)};
}

// The frame as the window system says it now. The widget's own frameGeometry() will not do: Qt
// takes the widget's frame at each move or resize the window system reports, and where Qt read one
// before the window manager had said the frame's size (openbox reports the window's place first,
// and on a busy machine Qt gets in between), the widget keeps no frame until it moves again.
QMargins frameOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

// Keeps a window fitted to the work area of its screen. The window manager sets the frame's size
// only once it has framed the window (X11's _NET_FRAME_EXTENTS, which Qt reads): the window is
// fitted by an estimate first, and again by the frame it got where the estimate was wrong.
class ScreenFit final : public QObject {
public:
    explicit ScreenFit(QWidget& window)
        : QObject(&window),
          window_(window),
          made_(window.size()),
          least_(window.minimumSize()),
          fixed_(window.minimumSize() == window.maximumSize()),
          framed_(window.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        setObjectName(QStringLiteral("screenFit"));
        window.installEventFilter(this);
    }

    void place(bool centred) {
        const QScreen* screen = this->screen();
        if (screen == nullptr) return;
        if (!framed_) frame_ = estimatedFrame(window_, *screen);
        // A window the person may resize keeps the size they gave it, where it was restored.
        wanted_ = fixed_ ? made_ : window_.size();
        std::optional<QPoint> corner;
        if (!centred) corner = window_.geometry().topLeft() - QPoint(frame_.left(), frame_.top());
        fit(*screen, corner);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (framed_ || watched != &window_ || !window_.isVisible() ||
            (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show &&
             type != QEvent::WindowActivate))
            return false;
        const QMargins frame = frameOf(window_);
        const QScreen* screen = this->screen();
        if (frame.isNull() || screen == nullptr) return false;
        framed_ = true;
        lastFrame() = frame_ = frame;
        // Only a frame the estimate left reaching outside the area moves: a window that fits stays
        // as it showed.
        const QRect outer = window_.geometry().marginsAdded(frame);
        if (!screen->availableGeometry().contains(outer)) fit(*screen, outer.topLeft());
        return false;
    }

private:
    const QScreen* screen() const {
        return window_.screen() != nullptr ? window_.screen() : QGuiApplication::primaryScreen();
    }

    void fit(const QScreen& screen, std::optional<QPoint> corner) {
        const QRect area = screen.availableGeometry();
        const QSize size = sizeInRoom(window_, wanted_, area.size().shrunkBy(frame_));
        if (fixed_) {
            window_.setFixedSize(size);
        } else {
            window_.setMinimumSize(least_.boundedTo(size));
        }
        const QSize outer = size.grownBy(frame_);
        QPoint at = corner.value_or(area.topLeft() + QPoint((area.width() - outer.width()) / 2,
                                                            (area.height() - outer.height()) / 2));
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
        window_.setGeometry(QRect(at + QPoint(frame_.left(), frame_.top()), size));
    }

    QWidget& window_;
    const QSize made_;
    const QSize least_;
    const bool fixed_;
    bool framed_;
    QMargins frame_;
    QSize wanted_;
};

}  // namespace

QSize sizeInRoom(const QWidget& window, const QSize& wanted, const QSize& room) {
    const QSize space = room.expandedTo({1, 1});
    QSize size = wanted.boundedTo(space);
    // Content that scrolls up and down keeps its width beside the scroll bar.
    const auto* scroll =
        window.findChild<QScrollArea*>(QStringLiteral("windowScroll"), Qt::FindDirectChildrenOnly);
    if (const QWidget* content = scroll != nullptr ? scroll->widget() : nullptr) {
        int needed = std::max(content->minimumSize().height(), content->minimumSizeHint().height());
        if (content->hasHeightForWidth()) needed = std::max(needed, content->heightForWidth(size.width()));
        if (needed > size.height())
            size.setWidth(
                std::min(size.width() + scroll->verticalScrollBar()->sizeHint().width(), space.width()));
    }
    return size;
}

QScrollArea* scrollingIn(QWidget& window, QWidget* content) {
    QScrollArea* scroll = ViewBuilding::scrollArea(content, Theme::paper());
    scroll->setObjectName(QStringLiteral("windowScroll"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A control that takes the focus (by Tab, a click, a screen reader) comes into view, in each
    // scrolling part around it, the innermost first.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QObject::connect(application, &QApplication::focusChanged, scroll, [&window](QWidget*, QWidget* now) {
            if (now == nullptr || now->window() != &window) return;
            for (QWidget* outer = now->parentWidget(); outer != nullptr && outer != &window;
                 outer = outer->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(outer)) area->ensureWidgetVisible(now, 8, 8);
        });
    }
    return scroll;
}

void fitToScreen(QWidget& window, bool centred) {
    auto* fit = dynamic_cast<ScreenFit*>(
        window.findChild<QObject*>(QStringLiteral("screenFit"), Qt::FindDirectChildrenOnly));
    if (fit == nullptr) fit = new ScreenFit(window);
    fit->place(centred);
}

void nameApplicationActionsOn(std::string uniqueBusName) {
    actionsBusName() = std::move(uniqueBusName);
}

WindowChrome WindowChrome::rhythm(bool dev) {
    if (dev) return {Kind::window, QStringLiteral("Tavryn, what I'm seeing (dev)"), {580, 640}, {520, 420}};
    return {Kind::window, QStringLiteral("Tavryn, your rhythm"), {580, 640}, {460, 390}};
}

WindowChrome WindowChrome::settings() {
    return {Kind::window, QStringLiteral("Tavryn, settings"), {400, 420}, {}};
}

WindowChrome WindowChrome::onboarding() {
    return {Kind::sheet, QString(), {500, 720}, {}};
}

WindowChrome WindowChrome::nudgeDemo() {
    return {Kind::window, QStringLiteral("Tavryn quillfen"), {312, 372}, {}};
}

WindowChrome WindowChrome::pane(const QSize& size) {
    return {Kind::pane, QString(), size, {}};
}

QWidget* makeWindow(QWidget* content, const WindowChrome& chrome, const QString& spokenName) {
    if (content == nullptr) return nullptr;
    auto* window = new QWidget(nullptr, Qt::Window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chrome.kind == WindowChrome::Kind::pane ? content : scrollingIn(*window, content));
    window->setWindowTitle(chrome.title);
    if (chrome.title.isEmpty()) window->setAccessibleName(spokenName);
    // The windows the desktop lists (not the pane, which keeps out of its lists) lead it to the
    // application's actions, so that its Quit ends the application rather than closing them.
    if (chrome.kind != WindowChrome::Kind::pane && QGuiApplication::platformName() == QLatin1String("xcb"))
        nameApplicationObject(window->winId(), actionsBusName(), ApplicationService::kObjectPath);
    switch (chrome.kind) {
        case WindowChrome::Kind::window:
            break;
        case WindowChrome::Kind::sheet: {
            QPalette palette = window->palette();
            palette.setColor(QPalette::Window, Theme::paper());
            window->setPalette(palette);
            window->setAutoFillBackground(true);
            break;
        }
        case WindowChrome::Kind::pane:
            window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                   Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
            window->setAttribute(Qt::WA_TranslucentBackground, true);
            window->setAttribute(Qt::WA_ShowWithoutActivating, true);
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                keepOnEveryWorkspace(window->winId());
            break;
    }
    // A fixed-size window still grows to what its content needs: the desktop's Large Text makes
    // some views wider (the panel, whose footer does not wrap), and its fonts may set a text
    // taller than the window was drawn for. A view scrolled sideways or a clipped line is lost.
    QSize size = chrome.size;
    if (chrome.kind != WindowChrome::Kind::pane) size.setWidth(std::max(size.width(), content->minimumWidth()));
    if (chrome.kind != WindowChrome::Kind::pane && content->hasHeightForWidth())
        size.setHeight(std::max(size.height(), content->heightForWidth(size.width())));
    else if (chrome.kind != WindowChrome::Kind::pane)
        size.setHeight(std::max(size.height(), content->minimumSizeHint().height()));
    window->resize(size);
    if (chrome.minimum.isEmpty()) {
        if (chrome.kind != WindowChrome::Kind::pane) window->setFixedSize(size);
    } else {
        window->setMinimumSize(chrome.minimum);
    }
    new ScreenFit(*window);
    return window;
}

QRectF livingPaneFrame(const LivingWindow::Geometry& geometry, const QRectF& available) {
    const QSizeF size = livingPaneFrameSize(geometry);
    return {QPointF(available.right() - geometry.right - size.width(),
                    available.bottom() - geometry.bottom - size.height()),
            size};
}

}  // namespace quillfen
