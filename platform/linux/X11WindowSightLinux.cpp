#include <QObject>
#include <QSocketNotifier>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Support/SystemLog.h"
#include "platform/linux/WindowSightLinux.h"
#include "platform/linux/X11Connection.h"

// X11 defines macros (None, Status, Bool, ...) that break other headers: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quillfen {

namespace {

// A window on every desktop says so with this desktop number.
constexpr unsigned long kAllDesktops = 0xFFFFFFFF;
// The window manager's WM_STATE for a window it shows as an icon, or not at all: minimised, or
// on a workspace not shown (GNOME's Mutter, which names no current desktop on the root).
constexpr unsigned long kIconicState = 3;

class X11WindowSight final : public WindowSight {
public:
    explicit X11WindowSight(std::unique_ptr<X11Connection> connection) : connection_(std::move(connection)) {
        Display* display = connection_->display();
        root_ = DefaultRootWindow(display);
        currentDesktopAtom_ = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
        windowDesktopAtom_ = XInternAtom(display, "_NET_WM_DESKTOP", False);
        stateAtom_ = XInternAtom(display, "_NET_WM_STATE", False);
        hiddenAtom_ = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
        wmStateAtom_ = XInternAtom(display, "WM_STATE", False);
        const std::string manager = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
        compositingAtom_ = XInternAtom(display, manager.c_str(), False);
        int opcode = 0, event = 0, error = 0;
        const bool xwayland = XQueryExtension(display, "XWAYLAND", &opcode, &event, &error) != 0;
        // Behind a compositor every window draws to a picture of its own, and the server calls
        // each one unobscured whatever covers it: only a server that draws the screen itself
        // knows.
        tellsCovering_ = !xwayland && XGetSelectionOwner(display, compositingAtom_) == None;
        if (!tellsCovering_)
            SystemLog::info("display", xwayland ? "on Xwayland the X server cannot tell a covered window"
                                                : "a compositing manager runs: the X server cannot tell a "
                                                  "covered window");
        XSelectInput(display, root_, PropertyChangeMask);
        currentDesktop_ = cardinal(root_, currentDesktopAtom_);
        XFlush(display);
        notifier_ = std::make_unique<QSocketNotifier>(connection_->fileDescriptor(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
    }

    Subscription follow(std::uint64_t nativeWindow, std::function<void(bool)> onChange) override {
        if (connection_->lost()) return {};
        const Window window = static_cast<Window>(nativeWindow);
        const std::uint64_t id = nextId_++;
        Followed& f = followed_[id];
        f.window = window;
        f.onChange = std::move(onChange);
        // Another client's interest in a window adds to the owner's: each client has its own mask.
        XSelectInput(connection_->display(), window,
                     PropertyChangeMask | (tellsCovering_ ? VisibilityChangeMask : NoEventMask));
        read(f);
        XFlush(connection_->display());
        // Told after the caller has its subscription, never from within this call.
        QMetaObject::invokeMethod(
            notifier_.get(),
            [this, id] {
                auto found = followed_.find(id);
                if (found != followed_.end()) tell(found->second);
            },
            Qt::QueuedConnection);
        std::weak_ptr<X11WindowSight*> self = self_;
        return Subscription([self, id] {
            if (auto source = self.lock()) (*source)->unfollow(id);
        });
    }

    bool tellsCovering() const override { return tellsCovering_; }

private:
    struct Followed {
        Window window = None;
        std::function<void(bool)> onChange;
        std::optional<unsigned long> desktop;
        bool hidden = false;
        bool covered = false;
        bool told = true;
    };

    void unfollow(std::uint64_t id) {
        auto found = followed_.find(id);
        if (found == followed_.end()) return;
        const Window window = found->second.window;
        followed_.erase(found);
        for (const auto& [other, f] : followed_)
            if (f.window == window) return;
        if (!connection_->lost()) {
            XSelectInput(connection_->display(), window, NoEventMask);
            XFlush(connection_->display());
        }
    }

    // Xlib may already have read events into its queue while answering another request, so the
    // queue is emptied whole, and each window is told once for all of it.
    void drain() {
        Display* display = connection_->display();
        bool desktopChanged = false;
        std::vector<Window> changed;
        while (!connection_->lost() && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify) {
                const auto& e = event.xproperty;
                if (e.window == root_ && e.atom == currentDesktopAtom_)
                    desktopChanged = true;
                else if (e.atom == windowDesktopAtom_ || e.atom == stateAtom_ || e.atom == wmStateAtom_)
                    changed.push_back(e.window);
            } else if (event.type == VisibilityNotify) {
                for (auto& [id, f] : followed_)
                    if (f.window == event.xvisibility.window)
                        f.covered = event.xvisibility.state == VisibilityFullyObscured;
                changed.push_back(event.xvisibility.window);
            }
        }
        if (connection_->lost()) {
            notifier_->setEnabled(false);
            return;
        }
        if (desktopChanged) currentDesktop_ = cardinal(root_, currentDesktopAtom_);
        std::vector<std::uint64_t> ids;
        for (const auto& [id, f] : followed_) {
            const bool touched = std::find(changed.begin(), changed.end(), f.window) != changed.end();
            if (touched || desktopChanged) ids.push_back(id);
        }
        for (std::uint64_t id : ids) {
            auto found = followed_.find(id);
            if (found == followed_.end()) continue;
            read(found->second);
        }
        // A listener may end any subscription, its own included.
        for (std::uint64_t id : ids) {
            auto found = followed_.find(id);
            if (found != followed_.end()) tell(found->second);
        }
    }

    void read(Followed& f) {
        f.desktop = cardinal(f.window, windowDesktopAtom_);
        f.hidden = firstLong(f.window, wmStateAtom_, wmStateAtom_) == kIconicState;
        for (Atom state : atoms(f.window, stateAtom_))
            f.hidden |= state == hiddenAtom_;
    }

    void tell(Followed& f) {
        const bool onShownDesktop =
            !f.desktop || !currentDesktop_ || *f.desktop == kAllDesktops || *f.desktop == *currentDesktop_;
        const bool seen = onShownDesktop && !f.hidden && !(tellsCovering_ && f.covered);
        if (seen == f.told) return;
        f.told = seen;
        if (f.onChange) f.onChange(seen);
    }

    std::optional<unsigned long> cardinal(Window window, Atom property) {
        return firstLong(window, property, XA_CARDINAL);
    }

    // The first value of a property of 32-bit values of the type `wanted`.
    std::optional<unsigned long> firstLong(Window window, Atom property, Atom wanted) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::optional<unsigned long> value;
        if (XGetWindowProperty(connection_->display(), window, property, 0, 1, False, wanted, &type,
                               &format, &count, &remaining, &data) == Success &&
            type == wanted && format == 32 && count >= 1 && data != nullptr) {
            // Format-32 properties come back as longs, whatever the width of a long.
            value = *reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFUL;
        }
        if (data != nullptr) XFree(data);
        return value;
    }

    std::vector<Atom> atoms(Window window, Atom property) {
        // A window has a handful of states; a list longer than this is read no further.
        constexpr long kMostStates = 64;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> list;
        if (XGetWindowProperty(connection_->display(), window, property, 0, kMostStates, False, XA_ATOM,
                               &type, &format, &count, &remaining, &data) == Success &&
            type == XA_ATOM && format == 32 && data != nullptr) {
            const auto* values = reinterpret_cast<unsigned long*>(data);
            list.assign(values, values + count);
        }
        if (data != nullptr) XFree(data);
        return list;
    }

    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    Window root_ = None;
    Atom currentDesktopAtom_ = None;
    Atom windowDesktopAtom_ = None;
    Atom stateAtom_ = None;
    Atom hiddenAtom_ = None;
    Atom wmStateAtom_ = None;
    Atom compositingAtom_ = None;
    bool tellsCovering_ = false;
    std::optional<unsigned long> currentDesktop_;
    std::map<std::uint64_t, Followed> followed_;
    std::uint64_t nextId_ = 1;
    // What a subscription that outlives the source finds gone.
    std::shared_ptr<X11WindowSight*> self_ = std::make_shared<X11WindowSight*>(this);
};

}  // namespace

std::unique_ptr<WindowSight> makeX11WindowSight(const std::string& displayName) {
    auto connection = X11Connection::open(displayName);
    if (!connection) return nullptr;
    return std::make_unique<X11WindowSight>(std::move(connection));
}

}  // namespace quillfen
