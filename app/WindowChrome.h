#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

#include <string>

#include "UI/LivingWindow.h"

class QScrollArea;

namespace quillfen {

// The frame of one of the application's windows, around content a view supplies.
struct WindowChrome {
    enum class Kind {
        // A normal window: title bar, closable; resizable down to its minimum when it has one.
        window,
        // The onboarding: no title shown, its content runs under the title bar on paper.
        sheet,
        // The desktop pane: frameless, above other windows, never taking the focus.
        pane,
    };
    Kind kind = Kind::window;
    QString title;
    QSize size;
    QSize minimum;  // empty: fixed at its size

    // The rhythm window, its developer variant, the settings window, the onboarding.
    static WindowChrome rhythm(bool dev);
    static WindowChrome settings();
    static WindowChrome onboarding();
    // The window that shows the panel with a nudge, as the popover would.
    static WindowChrome nudgeDemo();
    static WindowChrome pane(const QSize& size);
};

// A top-level window of that chrome holding `content`; nullptr when there is no content. A window
// that shows no title gets `spokenName` as the name a screen reader speaks for it, shown nowhere.
// It is at least as wide as its content's least width (a view whose width grows with the text).
// Where the window is smaller than its content can be, the content scrolls, and a control that
// takes the focus is scrolled into view.
QWidget* makeWindow(QWidget* content, const WindowChrome& chrome, const QString& spokenName = {});

// Sizes and places a top-level window, before it shows, to fit the work area of its screen: its
// frame (the window manager's decoration) inside the area, its size no larger than it was made
// and its minimum no larger than the area; centred there, or else kept where it stands, moved
// inside. Until the window manager has framed the window its frame is estimated (as the last
// window's, or else as a common title bar); once it is known, the window is fitted again where
// the estimate was wrong.
void fitToScreen(QWidget& window, bool centred);

// `content` in a scroll area for `window` to lay out whole, showing nothing of itself while the
// window holds all of the content; a control that takes the focus is scrolled into view.
QScrollArea* scrollingIn(QWidget& window, QWidget* content);

// The size `window`, whose content scrolls in `scrollingIn`, takes in `room`: what it wants, no
// larger than the room, and wider by the scroll bar where its content needs more height than that.
QSize sizeInRoom(const QWidget& window, const QSize& wanted, const QSize& room);

// The session-bus connection whose object the windows made from now on name as the application's
// (GtkActions), for the desktop to find its actions there; empty, they name none. Set once at start.
void nameApplicationActionsOn(std::string uniqueBusName);

// Where the desktop pane stands for a geometry, inside a screen's available area: its
// bottom-right corner kept `right` and `bottom` points from the area's edges.
QRectF livingPaneFrame(const LivingWindow::Geometry& geometry, const QRectF& available);

}  // namespace quillfen
