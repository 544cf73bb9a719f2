/*
 * Brings up an AT-SPI accessibility bus on a test's private session bus, and reads an
 * application's accessibility tree and events through the helper atspi_tree.py, which runs as a
 * child. AccessibilityBus starts the launcher, waits for it to own org.a11y.Bus and then enables
 * assistive technologies, keeping any failure as text in problem_. runReader collects the helper's
 * JSON from descriptor 3 and hands it to parse. AccessibleEvents keeps one helper listening and
 * turns its JSON lines into HeardEvent records.
 */
#include "support/AccessibilityBus.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace quillfen::test {

namespace {

// Its existence is checked before it is started, because ChildProcess aborts the whole run when it
// cannot start a program, while a missing launcher only becomes a problem_.
constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";

std::map<std::string, std::string> onSession(const PrivateBus& session, const std::string& display) {
    // The launcher reads GNOME's key through GSettings, with the system's schemas (a test's home
    // has data folders of its own) and kept in memory, so it asks no dconf of the machine's. The
    // registry it starts lives on the desktop's display.
    return {{"DBUS_SESSION_BUS_ADDRESS", session.address()},
            {"GSETTINGS_BACKEND", "memory"},
            {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
            {"DISPLAY", display}};
}

// True only when the command exits with status 0 within kPatience; a command still running then
// counts as failed and is stopped when child goes out of scope.
bool succeeds(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment) {
    ChildProcess child(argv, environment);
    const auto status = child.waitForExit(kPatience);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Absent keys give empty strings and lists, and text, extents and middle stay unset. Each child's
// path appends its index to its parent's: the root gets "", its children "0" and "1", and the
// third child of "1" gets "1/2".
AccessibleNode parse(const nlohmann::json& j, const std::string& path) {
    AccessibleNode n;
    n.role = j.value("role", "");
    n.name = j.value("name", "");
    n.description = j.value("description", "");
    n.states = j.value("states", std::vector<std::string>{});
    n.interfaces = j.value("interfaces", std::vector<std::string>{});
    if (j.contains("text")) n.text = j["text"].get<std::string>();
    if (j.contains("extents")) n.extents = j["extents"].get<std::vector<int>>();
    if (j.contains("middle")) n.middle = j["middle"].get<std::vector<int>>();
    n.path = path;
    int index = 0;
    for (const auto& child : j.value("children", nlohmann::json::array()))
        n.children.push_back(parse(child, path + (path.empty() ? "" : "/") + std::to_string(index++)));
    return n;
}

}  // namespace

// The property can only be set once the launcher owns org.a11y.Bus, so that name is polled for
// first; each failure names its step and returns early.
AccessibilityBus::AccessibilityBus(const PrivateBus& session, const std::string& display) {
    if (!std::filesystem::exists(kLauncher)) {
        problem_ = "at-spi2-core's bus launcher is not installed";
        return;
    }
    const auto environment = onSession(session, display);
    launcher_.emplace(std::vector<std::string>{kLauncher, "--launch-immediately"}, environment);
    const std::vector<std::string> owned{"dbus-send",
                                         "--session",
                                         "--dest=org.freedesktop.DBus",
                                         "--print-reply",
                                         "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus.GetNameOwner",
                                         "string:org.a11y.Bus"};
    // GetNameOwner answers with an error while the name has no owner, so dbus-send keeps failing
    // until the launcher claims it.
    if (!waitUntil([&] { return succeeds(owned, environment); })) {
        problem_ = "the accessibility bus launcher never took its name";
        return;
    }
    if (!succeeds({"dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                   "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                   "variant:boolean:true"},
                  environment))
        problem_ = "the accessibility bus launcher did not take the wish for assistive technologies";
}

bool AccessibleNode::has(const std::string& state) const {
    return std::find(states.begin(), states.end(), state) != states.end();
}

bool AccessibleNode::offers(const std::string& interface) const {
    return std::find(interfaces.begin(), interfaces.end(), interface) != interfaces.end();
}

// Pre-order over descendants only: each child goes to each before its own children, and this node
// itself never does.
void AccessibleNode::visit(const std::function<void(const AccessibleNode&)>& each) const {
    for (const auto& child : children) {
        each(child);
        child.visit(each);
    }
}

// Tests this node first; the pointer points into this tree and is valid only as long as the tree
// is.
const AccessibleNode* AccessibleNode::find(const std::function<bool(const AccessibleNode&)>& match) const {
    if (match(*this)) return this;
    for (const auto& child : children)
        if (const AccessibleNode* found = child.find(match)) return found;
    return nullptr;
}

namespace {

// The reader's JSON document, given its options after the process.
nlohmann::json runReader(pid_t pid, const std::map<std::string, std::string>& environment,
                         const std::vector<std::string>& options) {
    std::vector<std::string> argv{
        "/usr/bin/python3", (std::filesystem::path(QUILLFEN_TEST_SUPPORT_DIR) / "atspi_tree.py").string(),
        std::to_string(pid)};
    argv.insert(argv.end(), options.begin(), options.end());
    // The reader writes its tree to the report descriptor; its standard output is the test's.
    std::vector<std::string> shell{"/bin/sh", "-c", "exec \"$@\" >&3", "sh"};
    shell.insert(shell.end(), argv.begin(), argv.end());
    ChildProcess reader(shell, environment, 3);
    const std::string document = reader.readRest();
    reader.waitForExit(kPatience);
    // With exceptions off, empty or broken output gives a discarded value instead of throwing.
    return nlohmann::json::parse(document, nullptr, false);
}

}  // namespace

std::optional<AccessibleNode> readAccessibleTree(pid_t pid,
                                                 const std::map<std::string, std::string>& environment,
                                                 const std::optional<std::string>& focus) {
    const auto parsed = runReader(
        pid, environment, focus ? std::vector<std::string>{"--focus", *focus} : std::vector<std::string>{});
    if (parsed.is_discarded() || parsed.is_null()) return std::nullopt;
    return parse(parsed, "");
}

bool HeardEvent::has(const std::string& state) const {
    return std::find(states.begin(), states.end(), state) != states.end();
}

AccessibleEvents::AccessibleEvents(pid_t pid, const std::map<std::string, std::string>& environment)
    : listener_({"/bin/sh", "-c", "exec \"$@\" >&3", "sh", "/usr/bin/python3",
                 (std::filesystem::path(QUILLFEN_TEST_SUPPORT_DIR) / "atspi_tree.py").string(),
                 std::to_string(pid), "--listen"},
                environment, 3) {
    // Returns once the helper writes "ready" or exits; the result is left to listening().
    waitUntil([&] {
        take(listener_.readRest(std::chrono::milliseconds(50)));
        return listening_ || !listener_.running();
    });
}

// Lines may arrive split across reads, so only complete lines are parsed and the tail waits in
// partial_: from "a\nb", "a" is handled and "b" is kept. "ready" and other non-object lines add no
// event.
void AccessibleEvents::take(const std::string& lines) {
    partial_ += lines;
    for (auto end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
        const auto line = nlohmann::json::parse(partial_.substr(0, end), nullptr, false);
        partial_.erase(0, end + 1);
        if (line.is_string() && line.get<std::string>() == "ready") listening_ = true;
        if (!line.is_object()) continue;
        heard_.push_back({line.value("event", ""), line.value("detail", 0), line.value("role", ""),
                          line.value("name", ""), line.value("path", ""), line.value("frame", ""),
                          line.value("states", std::vector<std::string>{})});
    }
}

// Reads in 50 ms slices, so enough is rechecked at least that often; the reference is to the live
// member, which later calls and clear change.
const std::vector<HeardEvent>& AccessibleEvents::until(
    const std::function<bool(const std::vector<HeardEvent>&)>& enough) {
    waitUntil([&] {
        take(listener_.readRest(std::chrono::milliseconds(50)));
        return enough(heard_);
    });
    return heard_;
}

// Success only means the helper printed a non-null JSON value.
bool actOnAccessible(pid_t pid, const std::map<std::string, std::string>& environment,
                     const std::string& path) {
    const auto parsed = runReader(pid, environment, {"--act", path});
    return !parsed.is_discarded() && !parsed.is_null();
}

}  // namespace quillfen::test
