/*
 * Builds and queries the X11 desktops the tests run against. DesktopSession is registered as a
 * gtest global environment. Its SetUp starts a temporary runtime folder, a private bus, a virtual
 * display, environment overrides, a window manager and a tray before the QApplication, and
 * TearDown releases them in reverse order. The free functions reach it through current() and open
 * short-lived Xlib connections to its display. TraylessDesktop instead keeps one Xlib connection
 * for its whole life, which also owns its top bar window, and reads EWMH properties through the
 * cardinals helper.
 */
#include "support/DesktopSession.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>

#include <cstdlib>
#include <functional>
#include <utility>

#include "UI/AccessibleViews.h"
#include "support/QtTestSupport.h"
#include "support/WindowManager.h"

// X11 last: its macros break other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

namespace quillfen::test {

namespace {

// Set by SetUp and cleared by TearDown; current() dereferences it, so the free functions below
// work only between those two calls.
DesktopSession* instance = nullptr;

// Matches either half of WM_CLASS exactly, the instance name or the class name. A window without
// the hint never matches. Both strings are Xlib allocations and are freed here.
bool classMatches(Display* x, Window w, const std::string& wanted) {
    XClassHint hint{};
    if (XGetClassHint(x, w, &hint) == 0) return false;
    bool match = (hint.res_name && wanted == hint.res_name) || (hint.res_class && wanted == hint.res_class);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return match;
}

// Depth-first search in pre-order: the window itself is tested before its children, and the first
// hit ends the walk. If a window vanishes mid-walk, XQueryTree fails and that branch counts as no
// match. Returns 0 when nothing matches.
Window findBelow(Display* x, Window w, const std::function<bool(Window)>& test) {
    if (test(w)) return w;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, w, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
        found = findBelow(x, children[i], test);
    if (children) XFree(children);
    return found;
}

// Sees one property of one window change, among the X events that Qt handles.
class PropertyWatch final : public QAbstractNativeEventFilter {
public:
    PropertyWatch(Window window, Atom property) : window_(window), property_(property) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PropertyWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    PropertyWatch(const PropertyWatch&) = delete;
    PropertyWatch& operator=(const PropertyWatch&) = delete;

    // Only observes and never consumes: it always returns false, so Qt still handles every event.
    // The top bit of response_type is masked off because it only marks events sent by another
    // client.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window == window_ && change->atom == property_) seen = true;
        return false;
    }

    // Polled by qtCaughtUp's wait, on the same thread that runs this filter; once set, it stays
    // set.
    bool seen = false;

private:
    Window window_;
    Atom property_;
};

// Qt reads its X events in order: once it sees a property of its window change, it has read
// everything the server sent it before.
bool qtCaughtUp(Display* x, Window window) {
    // The atom is created if it does not exist. The change is made on this separate connection, so
    // the notify Qt receives comes after every event the server queued for Qt earlier.
    const Atom marker = XInternAtom(x, "_QUILLFEN_TEST_SETTLED", False);
    PropertyWatch watch(window, marker);
    const long value = 1;
    XChangeProperty(x, window, marker, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    // XFlush sends the request without waiting. The filter only sees events that Qt reads, so
    // spinUntil must let Qt's event loop run for the watch to flip.
    XFlush(x);
    return spinUntil([&] { return watch.seen; });
}

}  // namespace

// The environment is set before the window manager, tray and QApplication start, so each finds the
// virtual display and the private bus. If the window manager or the tray fails, the whole test
// process aborts instead of running tests without a desktop.
void DesktopSession::SetUp() {
    instance = this;
    runtime_ = std::make_unique<TempDir>();
    bus_ = std::make_unique<PrivateBus>();
    // A small laptop's screen, which holds every window at the size it was drawn for.
    display_ = std::make_unique<VirtualDisplay>("1024x768x24");
    env_.push_back(std::make_unique<ScopedEnv>("DISPLAY", display_->name()));
    // Gets no value, so only the virtual X display is named to this process.
    env_.push_back(std::make_unique<ScopedEnv>("WAYLAND_DISPLAY", std::nullopt));
    // The session and system bus addresses both point at the one private bus.
    env_.push_back(std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", bus_->address()));
    env_.push_back(std::make_unique<ScopedEnv>("DBUS_SYSTEM_BUS_ADDRESS", bus_->address()));
    env_.push_back(std::make_unique<ScopedEnv>("QT_QPA_PLATFORM", "xcb"));
    // The toolkit as the application runs it: without the X input extension.
    env_.push_back(std::make_unique<ScopedEnv>("QT_XCB_NO_XI2", "1"));
    windowManager_ = std::make_unique<WindowManager>(display_->name());
    if (!windowManager_->problem().empty()) {
        std::fprintf(stderr, "desktop session: %s\n", windowManager_->problem().c_str());
        std::abort();
    }
    if (!startTray()) {
        std::fprintf(stderr, "desktop session: trayer did not take the tray\n");
        std::abort();
    }
    // argc_ and argv_ are members because QApplication keeps references to them for as long as it
    // lives.
    app_ = std::make_unique<QApplication>(argc_, argv_);
    AccessibleViews::install();
}

// Releases in the reverse of SetUp's order: the QApplication disconnects before the tray, the
// window manager and the display it talks to go away.
void DesktopSession::TearDown() {
    app_.reset();
    tray_.reset();
    windowManager_.reset();
    env_.clear();
    display_.reset();
    bus_.reset();
    runtime_.reset();
    instance = nullptr;
}

// Waits on its own temporary connection, for up to kPatience. It returns false both when the
// display cannot be opened and when no owner appears in time, and tray_ stays running either way.
bool DesktopSession::startTray() {
    tray_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right",
                                                                "--height", "24", "--widthtype", "request"},
                                       machineSettings());
    // The tray is up once it owns the tray selection of screen 0.
    Display* x = XOpenDisplay(display_->name().c_str());
    if (x == nullptr) return false;
    Atom selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
    const bool up = waitUntil([&] { return XGetSelectionOwner(x, selection) != 0; }, kPatience);
    XCloseDisplay(x);
    return up;
}

void DesktopSession::stopTray() {
    tray_.reset();
}

DesktopSession& DesktopSession::current() {
    return *instance;
}

// Unlike SetUp's process overrides, this leaves out WAYLAND_DISPLAY and QT_XCB_NO_XI2, and it adds
// XDG_RUNTIME_DIR pointing at the temporary folder.
std::map<std::string, std::string> DesktopSession::childEnvironment() const {
    return {{"XDG_RUNTIME_DIR", runtime_->path().string()},
            {"DISPLAY", display_->name()},
            {"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
            {"DBUS_SYSTEM_BUS_ADDRESS", bus_->address()},
            {"QT_QPA_PLATFORM", "xcb"}};
}

namespace {

// One property of 32-bit items of a window; empty when it has none of that type.
std::vector<long> cardinals(Display* x, Window window, const char* property, Atom type = XA_CARDINAL) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // Reads up to 1024 items without deleting the property. A missing property, one of another
    // type, or a format other than 32 gives an empty vector.
    if (XGetWindowProperty(x, window, XInternAtom(x, property, False), 0, 1024, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32)
        values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data != nullptr) XFree(data);
    return values;
}

// _NET_WORKAREA holds x, y, width and height for each desktop, and only the first desktop's four
// are used; fewer than four values give a null QRect.
QRect workAreaOf(Display* x) {
    const auto area = cardinals(x, DefaultRootWindow(x), "_NET_WORKAREA");
    return area.size() < 4 ? QRect() : QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

}  // namespace

// Replaces the whole RESOURCE_MANAGER string, so any other resources there are dropped. For
// example, dpi 144 writes "Xft.dpi:\t144\n". Does nothing when the connection failed to open.
void TraylessDesktop::setXftDpi(std::optional<int> dpi) {
    if (bar_ == nullptr) return;
    const Window root = DefaultRootWindow(bar_);
    if (dpi) {
        const std::string resources = "Xft.dpi:\t" + std::to_string(*dpi) + "\n";
        XChangeProperty(bar_, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(resources.data()), int(resources.size()));
    } else {
        XDeleteProperty(bar_, root, XA_RESOURCE_MANAGER);
    }
    XFlush(bar_);
}

// The screen spec comes from the size, so the default 320x240 becomes "320x240x24". If
// XOpenDisplay fails, bar_ stays null and every query returns empty.
TraylessDesktop::TraylessDesktop(const DesktopScreen& screen)
    : display_(std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24"),
      windowManager_(std::make_unique<WindowManager>(display_.name())) {
    bar_ = XOpenDisplay(display_.name().c_str());
    if (bar_ == nullptr) return;
    const Window root = DefaultRootWindow(bar_);
    // Must follow XOpenDisplay, because setXftDpi writes through bar_.
    if (screen.xftDpi) setXftDpi(screen.xftDpi);
    if (screen.topBar > 0) {
        const Window bar = XCreateSimpleWindow(bar_, root, 0, 0, screen.width, screen.topBar, 0, 0, 0);
        const Atom dock = XInternAtom(bar_, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(bar_, bar, XInternAtom(bar_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
        // left, right, top, bottom, then where along each edge: the top's from 0 to the width.
        const long strut[12] = {0, 0, screen.topBar, 0, 0, 0, 0, 0, 0, screen.width - 1, 0, 0};
        XChangeProperty(bar_, bar, XInternAtom(bar_, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
        // Where it is put, as a panel asks: openbox would place it.
        XSizeHints place{};
        place.flags = USPosition;
        XSetWMNormalHints(bar_, bar, &place);
        XMapWindow(bar_, bar);
    }
    // waitUntil's result is ignored, so construction finishes even on a timeout. With topBar 0 the
    // wait ends at once, because a null QRect also has top 0.
    XSync(bar_, False);
    waitUntil([&] { return workAreaOf(bar_).top() == screen.topBar; });
}

// The bar window belongs to this connection, so closing the connection removes it.
TraylessDesktop::~TraylessDesktop() {
    if (bar_ != nullptr) XCloseDisplay(bar_);
}

QRect TraylessDesktop::workArea() const {
    return bar_ == nullptr ? QRect() : workAreaOf(bar_);
}

namespace {

// A top-level window as the window manager shows it; none while it is not shown.
std::optional<FramedWindow> shownOn(Display* x, Window window) {
    // An unmapped or vanished window gives nullopt.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return std::nullopt;
    int left = 0, top = 0;
    Window child = 0;
    // Gives the origin of the client area in root coordinates.
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    auto extents = cardinals(x, window, "_NET_FRAME_EXTENTS");
    // Pads with zeros when the window manager has set no extents, so the frame then equals the
    // client area.
    extents.resize(4, 0);  // left, right, top, bottom
    const QRect inside(left, top, attributes.width, attributes.height);
    const auto active = cardinals(x, DefaultRootWindow(x), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    char* title = nullptr;
    XFetchName(x, window, &title);
    // Example: a client at (100,120) of 200x100 with extents {1,1,20,1} has a frame at (99,100) of
    // 202x121.
    FramedWindow shown{title != nullptr ? title : "",
                       inside.adjusted(int(-extents[0]), int(-extents[2]), int(extents[1]), int(extents[3])),
                       inside, !active.empty() && static_cast<Window>(active[0]) == window, window};
    if (title != nullptr) XFree(title);
    return shown;
}

}  // namespace

std::vector<FramedWindow> TraylessDesktop::windowsOf(pid_t pid) const {
    std::vector<FramedWindow> shown;
    if (bar_ == nullptr) return shown;
    // Walks the windows the window manager manages. Windows without _NET_WM_PID are skipped, and
    // so are unmapped ones, through shownOn.
    for (const long client : cardinals(bar_, DefaultRootWindow(bar_), "_NET_CLIENT_LIST", XA_WINDOW)) {
        const auto window = static_cast<Window>(client);
        const auto owner = cardinals(bar_, window, "_NET_WM_PID");
        if (owner.empty() || owner[0] != pid) continue;
        if (auto framed = shownOn(bar_, window)) shown.push_back(std::move(*framed));
    }
    return shown;
}

// Only direct children of the root are checked, so attributes.x and y are already root
// coordinates. A window must be both override-redirect and viewable to count.
std::vector<QRect> TraylessDesktop::popupsOf(pid_t pid) const {
    std::vector<QRect> shown;
    if (bar_ == nullptr) return shown;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(bar_, DefaultRootWindow(bar_), &root, &parent, &children, &count) == 0) return shown;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        const auto owner = cardinals(bar_, children[i], "_NET_WM_PID");
        if (!owner.empty() && owner[0] == pid && XGetWindowAttributes(bar_, children[i], &attributes) != 0 &&
            attributes.override_redirect && attributes.map_state == IsViewable)
            shown.emplace_back(attributes.x, attributes.y, attributes.width, attributes.height);
    }
    if (children != nullptr) XFree(children);
    return shown;
}

std::map<std::string, std::string> TraylessDesktop::childEnvironment() const {
    // Needs the global session to be set up. Only DISPLAY is swapped, so children still share the
    // session's bus and runtime folder.
    auto environment = DesktopSession::current().childEnvironment();
    environment["DISPLAY"] = display_.name();
    return environment;
}

namespace {
// Registered during static initialization. gtest owns the environment and runs its SetUp before
// the first test.
[[maybe_unused]] auto* const desktopSession = ::testing::AddGlobalTestEnvironment(new DesktopSession);
}  // namespace

QImage windowPixels(const std::string& display, unsigned long window) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return {};
    // A window gone meanwhile is no fault of this process.
    const auto handler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    QImage pixels;
    XWindowAttributes shown{};
    XImage* image = XGetWindowAttributes(x, window, &shown) != 0 && shown.map_state == IsViewable
                        ? XGetImage(x, window, 0, 0, shown.width, shown.height, AllPlanes, ZPixmap)
                        : nullptr;
    if (image != nullptr) {
        pixels = QImage(shown.width, shown.height, QImage::Format_RGB32);
        for (int row = 0; row < shown.height; ++row)
            for (int column = 0; column < shown.width; ++column)
                pixels.setPixel(column, row, 0xff000000u | (XGetPixel(image, column, row) & 0xffffffu));
        XDestroyImage(image);
    }
    // XSync makes the server report any errors from the requests above while the ignoring handler
    // is still installed.
    XSync(x, False);
    XSetErrorHandler(handler);
    XCloseDisplay(x);
    return pixels;
}

unsigned long findWindowOfClassBelow(const std::string& display, const std::string& ownerClass,
                                     const std::string& childClass) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return 0;
    Window found = 0;
    Window owner =
        findBelow(x, DefaultRootWindow(x), [&](Window w) { return classMatches(x, w, ownerClass); });
    // findBelow tests its starting window first, so the owner itself is returned if it also
    // matches childClass.
    if (owner != 0) found = findBelow(x, owner, [&](Window w) { return classMatches(x, w, childClass); });
    XCloseDisplay(x);
    return found;
}

bool settleDesktop(const QWidget& window) {
    Display* x = XOpenDisplay(DesktopSession::current().display().c_str());
    if (x == nullptr) return false;
    const auto id = static_cast<Window>(window.winId());
    // In turn: what Qt asked of the window manager has gone out; the window manager has handled
    // it, and its own requests, sent before its answer, have reached the server; it has handled
    // what the server told it about them (a focus change); Qt has read what the server told it.
    const bool settled =
        qtCaughtUp(x, id) && windowManagerCaughtUp(x) && windowManagerCaughtUp(x) && qtCaughtUp(x, id);
    XCloseDisplay(x);
    return settled;
}

std::optional<FramedWindow> shownWindow(const QWidget& window) {
    Display* x = XOpenDisplay(DesktopSession::current().display().c_str());
    if (x == nullptr) return std::nullopt;
    auto shown = shownOn(x, static_cast<Window>(window.winId()));
    XCloseDisplay(x);
    return shown;
}

bool pressKey(const QWidget& window, const std::string& key) {
    ChildProcess xdotool({"/usr/bin/xdotool", "key", key}, DesktopSession::current().childEnvironment());
    // xdotool gets the session's child environment, so it sends to the virtual display. Settling
    // is attempted only after xdotool succeeded.
    return xdotool.endsWell() && settleDesktop(window);
}

}  // namespace quillfen::test
