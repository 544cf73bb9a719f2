#include "ManagedWindow.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QKeyEvent>

#include "Support/SystemLog.h"
#include "UI/FocusRing.h"
#include "WindowChrome.h"

namespace quillfen {

namespace {

// The close button hides instead of closing; the slot then lets the window go.
class CloseToHide final : public QObject {
public:
    CloseToHide(QWidget* window, std::function<void()> onClose) : QObject(window), onClose_(std::move(onClose)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || watched != parent()) return false;
        event->ignore();
        onClose_();
        return true;
    }

private:
    std::function<void()> onClose_;
};

// Escape closes the window as it closes the desktop's own dialogs: when it reaches the window,
// no control having taken it for itself.
class EscapeCloses final : public QObject {
public:
    explicit EscapeCloses(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || watched != parent()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
        static_cast<QWidget*>(parent())->close();
        return true;
    }
};

// The first control Tab reaches holds the focus as the window opens, without a ring (the person
// has not moved it): a screen reader speaks it with the window's title, and the first Tab moves
// on, which it speaks too. Had the window itself held the focus, a reader would take the first
// control as where it stands and pass over the focus coming to it. A view that scrolls is a stop
// of Tab only so that the keyboard can scroll text no control is in; it is passed over for the
// first control inside it, and Shift+Tab still reaches it. A window with no control holds the
// focus itself, so that keys reach it.
void focusFirstControl(QWidget& window) {
    QWidget* scrolling = nullptr;
    for (QWidget* next = window.nextInFocusChain(); next != nullptr && next != &window;
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !next->isEnabled() ||
            !next->isVisibleTo(&window) || next->window() != &window)
            continue;
        if (qobject_cast<QAbstractScrollArea*>(next) != nullptr) {
            if (scrolling == nullptr) scrolling = next;
            continue;
        }
        next->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (scrolling != nullptr) {
        scrolling->setFocus(Qt::OtherFocusReason);
        return;
    }
    window.setFocus(Qt::OtherFocusReason);
}

}  // namespace

ManagedWindow::ManagedWindow(std::string name) : name_(std::move(name)) {}

ManagedWindow::~ManagedWindow() {
    delete window_.data();
    for (const QPointer<QWidget>& released : released_)
        delete released.data();
}

WindowSlotAction ManagedWindow::present(const Builder& build, const Reuse& configureReuse, Focus focus) {
    const WindowSlotAction action = slot_.open();
    if (action == WindowSlotAction::reuseShow && window_) {
        if (configureReuse) configureReuse(*window_);
        show(*window_, focus);
        return action;
    }
    // A first opening, or a reopening after the closed window was released.
    QWidget* made = build ? build() : nullptr;
    if (made == nullptr) {
        if (!emptyLogged_) {
            emptyLogged_ = true;
            SystemLog::info("windows", "the " + name_ + " window has nothing to show yet; it stays closed");
        }
        slot_.disposed();
        return action;
    }
    take(made);
    // The builder gave the window its size; a window built again takes the place it had. Either
    // is kept to what the screen holds.
    fitToScreen(*made, geometry_.isEmpty() || !made->restoreGeometry(geometry_));
    focus_ = focus;
    show(*made, focus);
    return action;
}

void ManagedWindow::take(QWidget* made) {
    window_ = made;
    made->setAttribute(Qt::WA_DeleteOnClose, false);
    new CloseToHide(made, [this] { hide(); });
    new EscapeCloses(made);
    FocusRing::follow(*made);
}

void ManagedWindow::rebuild(const Builder& build) {
    if (!window_ || !slot_.isVisible()) return;
    // Where its own area starts: a window not yet shown has no frame to count from, so a frame's
    // corner given to it would set its area there, a title bar higher at each rebuild.
    const QPoint at = window_->geometry().topLeft();
    const bool active = window_->isActiveWindow();
    release();
    QWidget* made = build ? build() : nullptr;
    if (made == nullptr) {
        slot_.disposed();
        return;
    }
    take(made);
    // At its new size, from the same corner (the size was the old look's), inside the screen.
    made->setGeometry(QRect(at, made->size()));
    fitToScreen(*made, false);
    // Taking the focus only where the old window had it: the person may be working elsewhere.
    if (active || focus_ == Focus::leaveFocus) {
        show(*made, focus_);
        return;
    }
    made->setAttribute(Qt::WA_ShowWithoutActivating, true);
    made->show();
}

void ManagedWindow::show(QWidget& window, Focus focus) {
    if (focus == Focus::leaveFocus) {
        // Neither the application nor the window manager may hand it the focus: the user is
        // working elsewhere.
        window.setAttribute(Qt::WA_ShowWithoutActivating, true);
        window.setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
        window.show();
        return;
    }
    // A window the user put away is brought back: shown, raised or activated, it would stay
    // minimised where nothing (no tray, in a desktop without one) shows it.
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    // Once shown and laid out, when a view that scrolls has become a stop of Tab before its controls.
    if (window.focusWidget() == nullptr || window.focusWidget() == &window) focusFirstControl(window);
    window.raise();
    window.activateWindow();
}

void ManagedWindow::hide() {
    if (slot_.close() != WindowSlotAction::hide) return;
    if (window_) window_->hide();
    release();
}

void ManagedWindow::dispose() {
    if (!slot_.hasWindow()) return;
    slot_.disposed();
    release();
}

void ManagedWindow::release() {
    if (!window_) return;
    geometry_ = window_->saveGeometry();
    QWidget* old = window_.data();
    window_.clear();
    old->hide();
    // Deferred: the window may be inside its own event handling (its close button).
    old->deleteLater();
    std::erase_if(released_, [](const QPointer<QWidget>& released) { return released.isNull(); });
    released_.emplace_back(old);
}

}  // namespace quillfen
