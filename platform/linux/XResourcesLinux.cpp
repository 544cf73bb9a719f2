/*
 * Reads the display sizes an X server advertises and keeps them current. These are the Xft.dpi
 * entry of the root window's resources and the window scale an XSETTINGS manager publishes.
 * property fetches one window property as bytes, and sizesOn turns the two readings into an XSizes
 * through the XSizesFormat parsers. X11Resources holds an open connection and watches the root
 * window for property changes. Its drain runs from a Qt socket notifier on the connection's
 * descriptor, rereads after a change of the resource property and calls listeners only when the
 * result differs; readXSizes takes a single reading on a named display.
 */
#include <QObject>
#include <QSocketNotifier>

#include <string>

#include "Support/SystemLog.h"
#include "platform/XResources.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/XSizesFormat.h"

// X11 defines macros (None, Status, Bool, ...) that break other headers: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quillfen {

namespace {

// Resources are a few kilobytes; a property larger than this is read no further.
constexpr long kPropertyLongs = 64 * 1024;

// Gives the bytes only for a property stored in 8-bit items; a failed request, no data or any
// other format returns an empty string. At most kPropertyLongs 32-bit units are asked for, and
// anything beyond is left unread.
std::string property(Display* display, Window window, Atom name, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    if (XGetWindowProperty(display, window, name, 0, kPropertyLongs, False, type, &actualType, &format,
                           &count, &remaining, &data) == Success &&
        data != nullptr) {
        if (format == 8) bytes.assign(reinterpret_cast<const char*>(data), count);
        // Whatever Xlib handed back is freed here, including data in a format that was not copied.
        XFree(data);
    }
    return bytes;
}

XSizes sizesOn(Display* display) {
    XSizes sizes;
    const Window root = DefaultRootWindow(display);
    sizes.xftDpi = XSizesFormat::xftDpi(property(display, root, XA_RESOURCE_MANAGER, XA_STRING));
    // The XSETTINGS selection is named per screen, so on screen 0 this is "_XSETTINGS_S0"; the
    // window that owns it carries the settings.
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    const Window manager = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
    // Without a settings manager windowScale stays unset and only the dpi reading is reported.
    if (manager != None) {
        const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
        // The settings property's type is the same atom as its name, hence settings passed twice.
        sizes.windowScale = XSizesFormat::windowScale(property(display, manager, settings, settings));
    }
    return sizes;
}

class X11Resources final : public XResources {
public:
    // A null connection leaves default sizes and no notifier, so sizes() returns an empty XSizes
    // and subscribers are never called.
    explicit X11Resources(std::unique_ptr<X11Connection> connection) : connection_(std::move(connection)) {
        if (!connection_) return;
        Display* display = connection_->display();
        root_ = DefaultRootWindow(display);
        // Input is selected before the first reading so that a change landing between the two
        // still arrives as an event; XFlush then sends anything left in Xlib's buffer.
        XSelectInput(display, root_, PropertyChangeMask);
        sizes_ = sizesOn(display);
        XFlush(display);
        notifier_ = std::make_unique<QSocketNotifier>(connection_->fileDescriptor(), QSocketNotifier::Read);
        // The notifier is also the lambda's context object, and it is destroyed before
        // connection_, so drain cannot run on a closed display.
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
    }

    XSizes sizes() const override { return sizes_; }
    Subscription subscribe(std::function<void()> onChange) override {
        return listeners_.add(std::move(onChange));
    }

private:
    // Xlib may already have read events into its queue while answering another request, so the
    // queue is emptied whole.
    void drain() {
        Display* display = connection_->display();
        bool resourcesChanged = false;
        // Several PropertyNotify events in one batch lead to a single reread; events for other
        // windows or atoms are consumed and ignored.
        while (!connection_->lost() && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            resourcesChanged |= event.type == PropertyNotify && event.xproperty.window == root_ &&
                                event.xproperty.atom == XA_RESOURCE_MANAGER;
        }
        // A lost connection disables the notifier so a dead descriptor stops firing, and the last
        // sizes are kept as they were.
        if (connection_->lost()) {
            notifier_->setEnabled(false);
            return;
        }
        if (!resourcesChanged) return;
        const XSizes now = sizesOn(display);
        // An edit of the resources that leaves Xft.dpi and the scale unchanged calls no listener.
        if (now == sizes_) return;
        sizes_ = now;
        listeners_.notify();
    }

    std::unique_ptr<X11Connection> connection_;
    Window root_ = None;
    XSizes sizes_;
    std::unique_ptr<QSocketNotifier> notifier_;
    ListenerList<> listeners_;
};

}  // namespace

// The connection lives only for this one reading; a display that cannot be opened yields a default
// XSizes.
XSizes readXSizes(const std::string& displayName) {
    const auto connection = X11Connection::open(displayName);
    if (!connection) return {};
    return sizesOn(connection->display());
}

std::unique_ptr<XResources> makeXResources() {
    // Failing to open still builds an X11Resources, so callers always get an object, one that
    // simply never changes.
    auto connection = X11Connection::open("");
    if (!connection)
        SystemLog::info("display", "no X server: text sizes come from the desktop's settings alone");
    return std::make_unique<X11Resources>(std::move(connection));
}

}  // namespace quillfen
