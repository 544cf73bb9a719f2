#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/WindowManager.h"

namespace quillfen::test {

// A whole small desktop for the tests that need a real one, started once per test process:
// a private bus (session and system at once), a virtual X server, openbox as the window
// manager and trayer as the tray, and a QApplication on xcb, for every test of the executable
// that links it.
class DesktopSession final : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    static DesktopSession& current();
    const std::string& display() const { return display_->name(); }
    const PrivateBus& bus() const { return *bus_; }
    // The environment a child application needs to find this desktop.
    std::map<std::string, std::string> childEnvironment() const;
    // The tray goes, as a desktop's panel may, and comes again; the tests after one that stops it
    // expect it back. Says whether it took the tray.
    void stopTray();
    bool startTray();

private:
    // The children's runtime folder: no user service manager of the machine is reached there.
    std::unique_ptr<TempDir> runtime_;
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<WindowManager> windowManager_;
    std::unique_ptr<ChildProcess> tray_;
    std::unique_ptr<QApplication> app_;
    std::vector<std::unique_ptr<ScopedEnv>> env_;
    int argc_ = 1;
    char name_[24] = "quillfen-desktop-tests";
    char* argv_[2] = {name_, nullptr};
};

// The screen of a desktop, in pixels: its size, the bar the desktop keeps along its top (reserved
// with a strut, as a panel reserves it, so that the work area is that much smaller), and the
// Xft.dpi its settings daemon writes to the X resources, where it writes one.
struct DesktopScreen {
    int width = 320;
    int height = 240;
    int topBar = 0;
    std::optional<int> xftDpi;
};

// A top-level window of a program as the window manager shows it, in pixels: its title, its frame
// (the window manager's decoration around it included) and the program's own part inside it.
struct FramedWindow {
    std::string title;
    QRect frame;
    QRect client;
    bool active = false;
    // The program's own X window, for `windowPixels`.
    unsigned long window = 0;
};

// A desktop whose session has no tray, as GNOME has none without an extension: a virtual X server
// of its own with openbox alone, on the session's bus.
class TraylessDesktop {
public:
    explicit TraylessDesktop(const DesktopScreen& screen = {});
    ~TraylessDesktop();
    TraylessDesktop(const TraylessDesktop&) = delete;
    TraylessDesktop& operator=(const TraylessDesktop&) = delete;

    // Empty once openbox answers there; what went wrong otherwise.
    const std::string& problem() const { return windowManager_->problem(); }
    const std::string& display() const { return display_.name(); }
    // The environment a child application needs to find this desktop.
    std::map<std::string, std::string> childEnvironment() const;
    // The area the window manager leaves to windows (_NET_WORKAREA); empty before it says.
    QRect workArea() const;
    // The windows of process `pid` that the window manager shows.
    std::vector<FramedWindow> windowsOf(pid_t pid) const;
    // Writes the X resources' Xft.dpi anew, as a settings daemon does when the person changes the
    // text size: none leaves no resources.
    void setXftDpi(std::optional<int> dpi);
    // Where the popups of process `pid` stand on the screen, in pixels: the windows it shows past
    // the window manager (override-redirect), which frames none of them.
    std::vector<QRect> popupsOf(pid_t pid) const;

private:
    VirtualDisplay display_;
    std::unique_ptr<WindowManager> windowManager_;
    // Holds the top bar: the bar goes with the connection.
    _XDisplay* bar_ = nullptr;
};

// The X windows whose class names the application, anywhere below a window of `ownerClass`
// (trayer's panel, say); 0 when there is none.
unsigned long findWindowOfClassBelow(const std::string& display, const std::string& ownerClass,
                                     const std::string& childClass);

// A window's pixels as the X server of `display` shows them; none once it is gone or unmapped.
QImage windowPixels(const std::string& display, unsigned long window);

// Waits until the window manager has handled everything the X server did before the call, and
// this process's Qt everything the server sent it by then, so that a check that something did
// not happen (the focus stayed where it was) looks at a settled desktop rather than at one a
// fixed sleep later. `window` is a top-level window of this process on the screen. Says whether
// both answered in time.
bool settleDesktop(const QWidget& window);

// A top-level window of this process as the desktop session's window manager shows it, in pixels
// (its frame as the window manager says it, not as Qt kept it for the widget); none while it is not
// shown.
std::optional<FramedWindow> shownWindow(const QWidget& window);

// A key as a person presses it ("Tab", "shift+Tab", "Escape"): sent through the X server to
// the window that has the focus, and handled by `window`'s Qt before this returns. Says whether
// it was sent and handled in time.
bool pressKey(const QWidget& window, const std::string& key);

}  // namespace quillfen::test
