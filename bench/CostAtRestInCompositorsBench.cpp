// What the application costs at rest on a compositing desktop, whole: the application, Xwayland and
// the compositor side by side, since on such a desktop each frame the application draws becomes a
// commit of Xwayland's and a frame of the compositor's, which together cost several times what the
// application spends on it. The desktops are real compositors, headless, with Xwayland, as the tests
// start them: KWin, GNOME Shell and sway, one after another.
//
// Run from the checkout, after a build of the default preset:
//     build/default/bench/quillfen_bench --benchmark_filter=CostAtRestInCompositors
// QUILLFEN_BENCH_REST_SECONDS sets the window for each compositor (120 s unless set); each comes up
// and settles for some 40 s before it. It prints a table for each, goals beside the figures.
//
// On each compositor, side by side over the same window, each in a compositor of its own:
// - nothing of ours: the compositor idling with its Xwayland, which one X client brought up;
// - the application with only its stone in the tray (a tray on the compositor's bus);
// - its rhythm window open in front;
// - on GNOME, that window in front with the shell's animations forced on, where the shell can be
//   asked so (GNOME 48): drawing in software, as here, GNOME turns its animations off itself and
//   the stone holds still, as GTK's programs do; with a GPU they are on, and this is what the
//   breath then asks of the shell, though drawn here in software;
// - that window covered by another asking to be shown full screen;
// - that window on another desktop (KWin: a second virtual desktop; GNOME: its next workspace;
//   sway: workspace 2);
// - that window minimised (sway has no minimising: its scratchpad hides it instead);
// - Workrave, where it is installed, as it opens at its start with the same tray.
// A compositor idles at a cost of its own: what a thing adds is its whole less the whole of the
// compositor with nothing of ours. GNOME Shell runs the application's extension, turned on as a
// person on GNOME turns it on: through it the application knows a covered window there.
//
// How each figure is taken (ProcessCost): CPU seconds an hour from utime and stime of each process
// of the tree and of the children it waited for; wake-ups a second from the context switches of
// all its threads, looked at every second. The compositor's figure is its process tree's less its
// Xwayland's. The application runs from the build folder, as the compositor's user (sway refuses
// root, so where this run is root sway and everything beside it run as another user).
// A measurement, not a test: CTest never runs it.

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QDBusObjectPath>
#include <QDBusVariant>

#include <QDBusConnection>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchApplication.h"
#include "Log/FileLogStore.h"
#include "ProcessCost.h"
#include "Promise/PromiseStore.h"
#include "RestWindow.h"
#include "StartRequest.h"
#include "Support/Executables.h"
#include "WindowChrome.h"
#include "platform/linux/ApplicationActivationsLinux.h"
#include "support/ChildProcess.h"
#include "support/HeadlessCompositor.h"
#include "support/QtTestSupport.h"
#include "support/ShellExtensions.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;
using Kind = test::HeadlessCompositor::Kind;
using Variables = std::map<std::string, std::string>;

// Time for each copy's first tick and first reading of the agents' logs, and for each compositor's
// first frames of what was opened, before the window begins.
constexpr auto kSeatSettle = std::chrono::seconds(20);
constexpr auto kSeatLookEvery = std::chrono::seconds(1);
// How far a hidden window's whole cost may stand above the tray's and still be "about" it: the
// spread of a headless compositor's idling between two instances over a couple of minutes.
constexpr double kHiddenSlackCpuSecondsAnHour = 3;

struct Desktop {
    const char* name;
    Kind kind;
    const char* currentDesktop;
};

constexpr Desktop kDesktops[] = {
    {"KWin", Kind::kwin, "KDE"},
    {"GNOME Shell", Kind::gnomeShell, "GNOME"},
    {"sway", Kind::sway, "sway"},
};

enum class Scene {
    nothingOfOurs,
    trayOnly,
    inFront,
    inFrontAnimated,
    covered,
    otherDesktop,
    minimised,
    workrave
};

const char* sceneLabel(Scene scene) {
    switch (scene) {
        case Scene::nothingOfOurs:
            return "nothing of ours (baseline)";
        case Scene::trayOnly:
            return "application, tray only";
        case Scene::inFront:
            return "rhythm window open, in front";
        case Scene::inFrontAnimated:
            return "in front, animations forced on";
        case Scene::covered:
            return "rhythm window covered, full screen";
        case Scene::otherDesktop:
            return "rhythm window on another desktop";
        case Scene::minimised:
            return "rhythm window minimised";
        case Scene::workrave:
            return "Workrave, its window open";
    }
    return "";
}

std::string rounded(double value, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The application's data folder in a home, as the application names it.
fs::path dataFolder(const fs::path& home) {
    return home / ".local/share/org.quillfen.Quillfen";
}

// One compositor with Xwayland, its bus with a tray on it, and one scene set in it.
class ComposedSeat {
public:
    ComposedSeat(const Desktop& desktop, Scene scene)
        : desktop_(desktop), scene_(scene), compositor_(desktop.kind) {}
    ~ComposedSeat() {
        // What runs beside the compositor ends before it does.
        cover_.reset();
        program_.reset();
        tray_.reset();
        if (connection_) QDBusConnection::disconnectFromBus(connectionName_);
    }
    ComposedSeat(const ComposedSeat&) = delete;
    ComposedSeat& operator=(const ComposedSeat&) = delete;

    Scene scene() const { return scene_; }

    // Brings the compositor up and sets the scene; what went wrong, or nothing.
    std::optional<std::string> start(const std::optional<std::string>& workrave) {
        const auto home = compositor_.home();
        // Past its first start: it has a promise to keep, so it rests in the tray.
        fs::create_directories(dataFolder(home));
        Promise promise;
        promise.dayPhrase = "a long morning";
        promise.moves.push_back({Uuid::random(), MoveLabel::stepOutside, "step outside for five"});
        if (!PromiseStore(std::make_shared<FileLogStore>(dataFolder(home) / "promise.json")).save(promise))
            return "a promise could not be written";
        // A second virtual desktop, as a Plasma session has by default.
        if (desktop_.kind == Kind::kwin)
            test::writeFile(home / ".config/kwinrc", "[Desktops]\nNumber=2\nRows=1\n");
        if (desktop_.kind == Kind::gnomeShell)
            for (const auto& extension : fs::directory_iterator(fs::path(QUILLFEN_GNOME_EXTENSIONS)))
                compositor_.addShellExtension(extension.path());
        if (scene_ == Scene::inFrontAnimated && !compositor_.forceAnimations())
            return "this GNOME Shell cannot be asked for its animations while it draws in software";
        compositor_.withXwayland();
        if (auto failure = compositor_.start()) return failure;
        if (auto failure = startBus()) return failure;
        tray_.emplace(busAddress_, "status_notifier_watcher");
        if (desktop_.kind == Kind::gnomeShell && !leaveTheOverview())
            return "GNOME Shell kept its overview open, where every window and workspace is drawn";
        if (desktop_.kind == Kind::gnomeShell) {
            const auto version = gnomeShellMajorVersion(*connection_);
            test::BusConnection shell(compositor_.bus());
            if (!version || !test::enable(shell, gnomeFocusExtension(*version)))
                return "GNOME Shell would not turn the application's extension on";
        }

        if (scene_ == Scene::nothingOfOurs) {
            // sway brings Xwayland up at its first X client, and keeps it; KWin and GNOME Shell at
            // their start.
            if (desktop_.kind == Kind::sway &&
                !compositor_.run({"/usr/bin/xdotool", "getdisplaygeometry"})->endsWell())
                return "Xwayland never answered";
            return std::nullopt;
        }
        if (scene_ == Scene::workrave) {
            if (!workrave) return "no Workrave";
            auto environment = applicationEnvironment();
            for (const auto& [name, value] : test::machineSettings())
                environment[name] = value;
            // It takes GTK's display for an X11 one and ends on GTK's Wayland backend.
            environment["GDK_BACKEND"] = "x11";
            program_ = compositor_.run({*workrave}, environment);
            return std::nullopt;
        }
        program_ = compositor_.run({QUILLFEN_BINARY, std::string(StartRequest::kUnattended)},
                                   applicationEnvironment());
        if (!test::waitUntil([&] { return test::applicationAnswers(*connection_) || !program_->running(); },
                             std::chrono::seconds(60)) ||
            !program_->running())
            return "the application never answered on its bus";
        if (scene_ == Scene::trayOnly) return std::nullopt;

        // A second start with the same environment opens the running copy's rhythm window.
        if (!compositor_.run({QUILLFEN_BINARY}, applicationEnvironment())->endsWell() ||
            !test::waitUntil([&] { return rhythmWindow() != 0; }))
            return "the rhythm window never showed";
        const auto window = std::to_string(rhythmWindow());
        // xdotool finds the window on Xwayland as soon as it is mapped there: sway may not have
        // taken it in yet.
        const auto swayCommand = [&](const std::string& command) {
            return test::waitUntil([&] { return compositor_.swayCommand(command); });
        };
        switch (scene_) {
            case Scene::covered:
                cover_ = std::make_unique<test::ChildProcess>(
                    compositor_.asItsUser({compositor_.client().string(), "x11-cover", "QuillfenBenchCover"}),
                    Variables{}, 3);
                cover_->readLine();
                if (desktop_.kind == Kind::sway &&
                    !swayCommand("[class=\"QuillfenBenchCover\"] fullscreen enable"))
                    return "sway would not show the cover full screen";
                break;
            case Scene::otherDesktop:
                if (desktop_.kind == Kind::sway ? !swayCommand("[id=" + window + "] move to workspace 2")
                                                : !xdotool({"set_desktop_for_window", window, "1"}))
                    return "the rhythm window would not move to another desktop";
                break;
            case Scene::minimised:
                if (desktop_.kind == Kind::sway ? !swayCommand("[id=" + window + "] move scratchpad")
                                                : !xdotool({"windowminimize", window}))
                    return "the rhythm window would not be minimised";
                break;
            default:
                break;
        }
        return std::nullopt;
    }

    pid_t compositorProcess() const { return compositor_.pid(); }
    // Its X display, as it names it to what runs beside it.
    std::string xDisplay() const {
        for (const auto& word : compositor_.asItsUser({}))
            if (word.rfind("DISPLAY=", 0) == 0) return word.substr(8);
        return {};
    }
    std::optional<pid_t> measuredProcess() const {
        return program_ ? std::optional(program_->pid()) : std::nullopt;
    }
    bool programEnded() const { return program_ && !program_->running(); }

private:
    // KWin and GNOME Shell have a bus of their own; sway's session gets one of its user's here.
    std::optional<std::string> startBus() {
        if (desktop_.kind != Kind::sway) {
            busAddress_ = compositor_.bus().address();
        } else {
            const auto home = compositor_.home();
            const auto socket = home / "bus";
            // Whoever may reach the socket may talk on it: this run too, where sway's user is
            // another.
            test::writeFile(
                home / "bus.conf",
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n  <type>session</type>\n  <listen>unix:path=" +
                    socket.string() +
                    "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                    "    <allow user=\"*\"/>\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                    "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
            ownBus_ =
                compositor_.run({"/usr/bin/dbus-daemon", "--config-file=" + (home / "bus.conf").string(),
                                 "--nofork", "--nopidfile"});
            if (!test::waitUntil([&] { return test::listensAt(socket) || !ownBus_->running(); }) ||
                !ownBus_->running())
                return "sway's session bus never came up";
            busAddress_ = "unix:path=" + socket.string();
        }
        bench::ensureApplication();
        static int made = 0;
        connectionName_ = QStringLiteral("quillfen-bench-compositor-%1").arg(made++);
        connection_.emplace(
            QDBusConnection::connectToBus(QString::fromStdString(busAddress_), connectionName_));
        if (!connection_->isConnected()) return "the compositor's bus does not answer";
        return std::nullopt;
    }

    // GNOME Shell opens on its overview, as at a login, and draws there what every window and
    // workspace shows. It is left as a person leaves it, with Escape, typed through a remote
    // desktop session of Mutter's.
    bool leaveTheOverview() {
        const QString shell = QStringLiteral("org.gnome.Shell");
        const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
        const auto overviewActive = [&] {
            auto get = QDBusMessage::createMethodCall(shell, QStringLiteral("/org/gnome/Shell"), properties,
                                                      QStringLiteral("Get"));
            get.setArguments({shell, QStringLiteral("OverviewActive")});
            const auto reply = connection_->call(get);
            return reply.type() != QDBusMessage::ReplyMessage ||
                   reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
        };
        if (!test::spinUntil([&] { return connection_->interface()->isServiceRegistered(shell).value(); }))
            return false;
        const QString mutter = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
        const auto call = [&](const QString& path, const QString& interface, const QString& method,
                              const QVariantList& arguments = {}) {
            auto message = QDBusMessage::createMethodCall(mutter, path, interface, method);
            message.setArguments(arguments);
            return connection_->call(message);
        };
        return test::spinUntil(
            [&] {
                if (!overviewActive()) return true;
                const QString session = call(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), mutter,
                                             QStringLiteral("CreateSession"))
                                            .arguments()
                                            .value(0)
                                            .value<QDBusObjectPath>()
                                            .path();
                if (session.isEmpty()) return false;
                const QString interface = mutter + QStringLiteral(".Session");
                constexpr uint kEscape = 0xff1b;
                call(session, interface, QStringLiteral("Start"));
                for (const bool pressed : {true, false})
                    call(session, interface, QStringLiteral("NotifyKeyboardKeysym"), {kEscape, pressed});
                call(session, interface, QStringLiteral("Stop"));
                return test::spinUntil([&] { return !overviewActive(); }, std::chrono::seconds(2));
            },
            std::chrono::seconds(60));
    }

    // As a session's menu starts it: the session's kind and desktop, its bus, and none of the
    // machine's folders.
    Variables applicationEnvironment() const {
        const auto home = compositor_.home();
        return {{"XDG_SESSION_TYPE", "wayland"},
                {"XDG_CURRENT_DESKTOP", desktop_.currentDesktop},
                {"XDG_DATA_DIRS", (home / "system/share").string()},
                {"XDG_CONFIG_DIRS", (home / "system/etc/xdg").string()},
                {"DBUS_SESSION_BUS_ADDRESS", busAddress_},
                {"DBUS_SYSTEM_BUS_ADDRESS", busAddress_},
                {"TAVRYN_CLOUD_MIND", "0"},
                {"TAVRYN_LOCATION_MODE", "none"}};
    }

    // The rhythm window as it is on screen, as xdotool finds it on Xwayland; 0 when none is shown.
    unsigned long rhythmWindow() const {
        const auto title = WindowChrome::rhythm(false).title.toStdString();
        test::ChildProcess search(compositor_.asItsUser({"/usr/bin/xdotool", "search", "--onlyvisible",
                                                         "--name", "^" + title + "$"}),
                                  {}, STDOUT_FILENO);
        return std::strtoul(search.readRest().c_str(), nullptr, 10);
    }

    bool xdotool(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command{"/usr/bin/xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return compositor_.run(command)->endsWell();
    }

    Desktop desktop_;
    Scene scene_;
    test::HeadlessCompositor compositor_;
    std::unique_ptr<test::ChildProcess> ownBus_;
    std::string busAddress_;
    QString connectionName_;
    std::optional<QDBusConnection> connection_;
    std::optional<test::DbusMock> tray_;
    std::unique_ptr<test::ChildProcess> program_, cover_;
};

// What one part cost over the window.
struct Share {
    long long cpuTicks = 0;
    long long switches = 0;
};

struct SceneFigures {
    Share program, xwayland, compositor;
    bool ended = false;
    Share whole() const {
        return {program.cpuTicks + xwayland.cpuTicks + compositor.cpuTicks,
                program.switches + xwayland.switches + compositor.switches};
    }
};

// The parts of one seat measured from the first look on: what it runs, its compositor's Xwayland,
// and the compositor's tree, from which the Xwayland's share is taken out.
class SeatCost {
public:
    explicit SeatCost(const ComposedSeat& seat) : seat_(seat), compositor_(seat.compositorProcess()) {
        if (auto program = seat.measuredProcess()) program_.emplace(*program);
    }

    void look(const std::vector<bench::ProcessLook>& processes) {
        compositor_.look(processes, bench::threadSwitches);
        if (program_) program_->look(processes, bench::threadSwitches);
        if (xwayland_) xwayland_->look(processes, bench::threadSwitches);
    }
    // Finds the compositor's Xwayland by the display it serves: sway's is not of its tree (wlroots
    // starts it through a process that ends at once).
    void findXwayland(const std::vector<bench::ProcessLook>& processes) {
        const std::string display = seat_.xDisplay();
        for (const auto& process : processes) {
            const auto folder = fs::path("/proc") / std::to_string(process.pid);
            if (test::readFile(folder / "comm").rfind("Xwayland", 0) != 0) continue;
            std::istringstream line(test::readFile(folder / "cmdline"));
            std::string program, first;
            std::getline(line, program, '\0');
            std::getline(line, first, '\0');
            if (first != display) continue;
            xwayland_.emplace(process.pid);
            const auto members = compositor_.members();
            xwaylandInTree_ = std::find(members.begin(), members.end(), process.pid) != members.end();
        }
    }
    bool xwaylandFound() const { return xwayland_.has_value(); }

    SceneFigures figures() const {
        SceneFigures figures;
        if (program_) figures.program = {program_->cpuTicks(), program_->switches()};
        if (xwayland_) figures.xwayland = {xwayland_->cpuTicks(), xwayland_->switches()};
        figures.compositor = {compositor_.cpuTicks(), compositor_.switches()};
        if (xwaylandInTree_) {
            figures.compositor.cpuTicks -= figures.xwayland.cpuTicks;
            figures.compositor.switches -= figures.xwayland.switches;
        }
        figures.ended = seat_.programEnded();
        return figures;
    }

private:
    const ComposedSeat& seat_;
    bench::TreeCost compositor_;
    std::optional<bench::TreeCost> program_, xwayland_;
    bool xwaylandInTree_ = false;
};

class CompositorTable {
public:
    explicit CompositorTable(double seconds)
        : seconds_(seconds), hz_(static_cast<double>(::sysconf(_SC_CLK_TCK))) {}

    double cpu(long long ticks) const { return static_cast<double>(ticks) / hz_ * 3600 / seconds_; }
    double wakeUps(long long switches) const { return static_cast<double>(switches) / seconds_; }

    void header(const Desktop& desktop) const {
        std::printf(
            "\nOn %s with Xwayland, headless, side by side over the same %.0f s, each in a compositor of "
            "its own (CPU s/h, wake-ups/s):\n",
            desktop.name, seconds_);
        std::printf("%-36s %16s %16s %16s %16s %10s   %s\n", "", "what runs", "Xwayland", "compositor",
                    "whole", "over base", "goal");
    }

    void row(const char* label, const SceneFigures& figures, const SceneFigures& baseline,
             const std::string& goal) {
        const auto pair = [&](const Share& share) {
            return rounded(cpu(share.cpuTicks)) + " " + rounded(wakeUps(share.switches));
        };
        std::printf("%-36s %16s %16s %16s %16s %10s   %s\n", label, pair(figures.program).c_str(),
                    pair(figures.xwayland).c_str(), pair(figures.compositor).c_str(),
                    pair(figures.whole()).c_str(), rounded(extra(figures, baseline)).c_str(), goal.c_str());
    }

    double extra(const SceneFigures& figures, const SceneFigures& baseline) const {
        return cpu(figures.whole().cpuTicks) - cpu(baseline.whole().cpuTicks);
    }

private:
    double seconds_;
    double hz_;
};

std::string sceneVerdict(const SceneFigures& figures, bool met) {
    if (figures.ended) return ": not judged, it ended";
    return met ? ": met" : ": NOT MET";
}

// Measures every scene on one compositor; the counters it leaves are named after the compositor.
void measureOn(const Desktop& desktop, std::chrono::seconds rest, const std::optional<std::string>& workrave,
               benchmark::State& state) {
    std::vector<Scene> scenes{Scene::nothingOfOurs, Scene::trayOnly,     Scene::inFront,
                              Scene::covered,       Scene::otherDesktop, Scene::minimised};
    if (desktop.kind == Kind::gnomeShell) scenes.insert(scenes.begin() + 3, Scene::inFrontAnimated);
    if (workrave) scenes.push_back(Scene::workrave);
    std::vector<std::unique_ptr<ComposedSeat>> seats;
    std::vector<Scene> measured;
    for (const Scene scene : scenes) {
        seats.push_back(std::make_unique<ComposedSeat>(desktop, scene));
        if (auto failure = seats.back()->start(workrave)) {
            std::printf("\nOn %s: %s: %s; not measured\n", desktop.name, sceneLabel(scene), failure->c_str());
            std::fflush(stdout);
            // A scene only some versions have leaves the others to be measured.
            if (scene != Scene::inFrontAnimated) return;
            seats.pop_back();
            continue;
        }
        measured.push_back(scene);
    }
    scenes = measured;
    std::vector<SeatCost> costs;
    for (const auto& seat : seats)
        costs.emplace_back(*seat);
    const auto lookAtAll = [&] {
        const auto processes = bench::lookAtProcesses();
        for (auto& cost : costs)
            cost.look(processes);
    };
    std::this_thread::sleep_for(kSeatSettle);
    lookAtAll();
    const auto processes = bench::lookAtProcesses();
    for (auto& cost : costs)
        cost.findXwayland(processes);
    lookAtAll();
    const auto began = std::chrono::steady_clock::now();
    for (auto next = began + kSeatLookEvery; next < began + rest; next += kSeatLookEvery) {
        std::this_thread::sleep_until(next);
        lookAtAll();
    }
    std::this_thread::sleep_until(began + rest);
    lookAtAll();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    std::map<Scene, SceneFigures> figures;
    for (std::size_t i = 0; i < seats.size(); ++i)
        figures[seats[i]->scene()] = costs[i].figures();
    CompositorTable table(seconds);
    table.header(desktop);
    const auto& baseline = figures[Scene::nothingOfOurs];
    const double tray = table.extra(figures[Scene::trayOnly], baseline);
    const double peer = workrave ? table.extra(figures[Scene::workrave], baseline) : 0;
    for (const Scene scene : scenes) {
        const auto& these = figures[scene];
        const double extra = table.extra(these, baseline);
        std::string goal;
        switch (scene) {
            case Scene::nothingOfOurs:
                goal = "none: what the others are measured against";
                break;
            case Scene::trayOnly:
                goal = "none: what a hidden window is held to";
                break;
            case Scene::inFront:
                goal = workrave ? "below Workrave's " + rounded(peer) + " over base" +
                                      sceneVerdict(these, extra < peer)
                                : "below Workrave's: not judged, no Workrave";
                break;
            case Scene::workrave:
                goal = "none: a peer, for comparison";
                break;
            case Scene::inFrontAnimated:
                goal = "none: what the breath asks of a shell with a GPU, drawn here in software";
                break;
            default:
                goal = "about the tray's " + rounded(tray) + " over base (+" +
                       rounded(kHiddenSlackCpuSecondsAnHour, 0) + ")" +
                       sceneVerdict(these, extra <= tray + kHiddenSlackCpuSecondsAnHour);
        }
        table.row(sceneLabel(scene), these, baseline, goal);
        std::string counter = desktop.name;
        std::erase(counter, ' ');
        state.counters[counter + "_" + std::to_string(static_cast<int>(scene)) + "_overBaseCpuSPerHour"] =
            extra;
    }
    for (std::size_t i = 0; i < seats.size(); ++i) {
        if (!costs[i].xwaylandFound())
            std::printf("(%s: no Xwayland found below the compositor)\n", sceneLabel(seats[i]->scene()));
        if (figures[seats[i]->scene()].ended)
            std::printf("(%s: ENDED during the measurement)\n", sceneLabel(seats[i]->scene()));
    }
    std::fflush(stdout);
}

void BM_CostAtRestInCompositors(benchmark::State& state) {
    const auto rest = bench::restWindow();
    const auto workrave = Executables::onSearchPath("workrave");
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        for (const auto& desktop : kDesktops)
            measureOn(desktop, rest, workrave, state);
        if (!workrave) std::printf("(no Workrave on this machine: `command -v workrave` finds none)\n");
        std::printf("(scenes: %s)\n",
                    "the cover is an X client's window asking to be full screen; sway has no minimising and "
                    "hides a window in its scratchpad instead");
        std::fflush(stdout);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
}
// One run: what is measured is the state each rests in; the time is the run's.
BENCHMARK(BM_CostAtRestInCompositors)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quillfen
