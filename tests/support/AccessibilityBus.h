#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace quillfen::test {

// The accessibility bus of a session, as a desktop runs it: at-spi2-core's launcher on the
// session's bus, with assistive technologies asked for as GNOME asks for them when its
// toolkit-accessibility key is on. A toolkit started on that session then hands its tree over.
// Its registry lives on the X `display` of the desktop.
class AccessibilityBus {
public:
    AccessibilityBus(const PrivateBus& session, const std::string& display);
    // Empty once the launcher answers and has taken the wish; what went wrong otherwise.
    const std::string& problem() const { return problem_; }

private:
    std::string problem_;
    std::optional<ChildProcess> launcher_;
};

// One object of an application's accessibility tree as a screen reader reads it.
struct AccessibleNode {
    std::string role;
    std::string name;
    std::string description;
    std::vector<std::string> states;
    std::vector<std::string> interfaces;
    // Only where it offers text.
    std::optional<std::string> text;
    // On the screen, in pixels: x, y, width, height; only where it has a place.
    std::optional<std::vector<int>> extents;
    // Where the middle character of its text stands, the same way; only where it has text.
    std::optional<std::vector<int>> middle;
    std::vector<AccessibleNode> children;
    // Child indexes from the application down, as the reader's focus takes them.
    std::string path;

    bool has(const std::string& state) const;
    bool offers(const std::string& interface) const;
    // Every object below this one, depth first, in reading order.
    void visit(const std::function<void(const AccessibleNode&)>& each) const;
    // The first object below (or this one) for which `match` holds.
    const AccessibleNode* find(const std::function<bool(const AccessibleNode&)>& match) const;
};

// The tree of the application of process `pid`, read on the session `environment` names (as
// DBUS_SESSION_BUS_ADDRESS); nothing when that process has no application on the bus. Given
// `focus` (an object's path), that object is asked to take the focus first.
std::optional<AccessibleNode> readAccessibleTree(pid_t pid,
                                                 const std::map<std::string, std::string>& environment,
                                                 const std::optional<std::string>& focus = std::nullopt);

// Does the first action of the object at `path` of that application (a button's press or toggle),
// as a screen reader does when its user activates it. Says whether the reader found the application.
bool actOnAccessible(pid_t pid, const std::map<std::string, std::string>& environment,
                     const std::string& path);

// One event of an application that a screen reader follows the focus and its review by, with its
// source as it stood when heard.
struct HeardEvent {
    // As AT-SPI names it: "object:state-changed:showing", "window:activate".
    std::string event;
    int detail = 0;
    std::string role, name, path;
    // The name of the window it stands in.
    std::string frame;
    std::vector<std::string> states;

    bool has(const std::string& state) const;
};

// A screen reader's ear on the application of process `pid`: from the moment it is made, the
// events it hears of that application, as Orca hears them (showing and focus changes, windows
// activated and deactivated).
class AccessibleEvents {
public:
    AccessibleEvents(pid_t pid, const std::map<std::string, std::string>& environment);
    // Whether it listens: the application is on the bus and has heard that someone listens.
    bool listening() const { return listening_; }
    // What it heard so far once `enough` holds of it; all it heard when the time is up.
    const std::vector<HeardEvent>& until(const std::function<bool(const std::vector<HeardEvent>&)>& enough);
    // Forgets what it heard so far.
    void clear() { heard_.clear(); }

private:
    void take(const std::string& lines);

    ChildProcess listener_;
    std::string partial_;
    std::vector<HeardEvent> heard_;
    bool listening_ = false;
};

}  // namespace quillfen::test
