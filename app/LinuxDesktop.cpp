/*
 * Builds each platform layer of a Linux session once, at construction, and lends them out through
 * a Desktop value. The session type and, in a Wayland session, one compositor connection come
 * first, from the environment, and go to the idle-time and activation layers. Layers that wait are
 * given a delay on the shared animation driver, and those asking a compositor or desktop service
 * at start give up after three seconds.
 */
#include "LinuxDesktop.h"

#include "platform/linux/ApplicationActivationsLinux.h"
#include "platform/linux/EventStoreLinux.h"
#include "platform/linux/IdleTimeLinux.h"
#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WindowSightLinux.h"

namespace quillfen {

namespace {

// How long a compositor or a desktop service may take to answer at start before what it would
// tell counts as unknown.
constexpr double kAnswerWithinSeconds = 3;

// The layers wait on the application's scheduler, as the controller's steps do.
Delay schedulerDelay() {
    // The handle is kept in a shared_ptr so that the copyable callable the Subscription holds can
    // reset it.
    return [](double seconds, std::function<void()> step) {
        auto handle =
            std::make_shared<AnimationDriver::Handle>(AnimationDriver::shared().after(seconds, std::move(step)));
        return Subscription([handle] { handle->reset(); });
    };
}

std::shared_ptr<WaylandConnection> waylandConnectionFor(SessionType session, const Environment& environment) {
    // Outside Wayland the layers get nullptr; an unset WAYLAND_DISPLAY is passed on as an empty
    // name.
    if (session != SessionType::wayland) return nullptr;
    auto display = environment.find("WAYLAND_DISPLAY");
    const std::string name = display == environment.end() ? std::string() : display->second;
    return WaylandConnection::open(name, schedulerDelay(), kAnswerWithinSeconds);
}

// An unset variable and one set to empty both give an empty string.
std::string valueOf(const Environment& environment, const char* name) {
    auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
}

}  // namespace

// Members are set in the order the header declares them, which this list follows: session_ reads
// environment_ and wayland_ reads both, so that order is needed.
LinuxDesktop::LinuxDesktop(Environment environment)
    : environment_(std::move(environment)),
      session_(sessionTypeOf(environment_)),
      wayland_(waylandConnectionFor(session_, environment_)),
      defaults_(makeUserDefaults()),
      idleTime_(makeIdleTime(IdleTimeParts{session_,
                                           wayland_,
                                           QDBusConnection::sessionBus(),
                                           {},
                                           systemClock(),
                                           schedulerDelay(),
                                           kAnswerWithinSeconds,
                                           1.0})),
      activations_(makeApplicationActivations(
          ApplicationActivationsParts{session_, wayland_, QDBusConnection::sessionBus(), {}})),
      sessionEvents_(makeSessionEvents()),
      audio_(makeAudioDevices()),
      power_(makePowerSources()),
      appearance_(makeDesktopAppearance(environment_)),
      xResources_(makeXResources()),
      windowSight_(makeWindowSight(WindowSightParts{
          session_, QDBusConnection::sessionBus(), {}, valueOf(environment_, "SWAYSOCK"), schedulerDelay()})),
      notifications_(makeDesktopNotifications()),
      statusItem_(makeStatusItem()),
      terminal_(makeTerminalLauncher()),
      eventStore_(std::make_shared<EventStoreLinux>()),
      httpFetcher_(std::make_shared<CurlHttpFetcher>()),
      processRunner_(std::make_shared<SystemProcessRunner>()) {
    // Asked once at start, so a desktop without a notification service is logged at once
    // rather than at the first nudge.
    notifications_->probe([](auto) {});
}

LinuxDesktop::~LinuxDesktop() = default;

Desktop LinuxDesktop::desktop() {
    // Positional aggregate initialisation, so the values must follow the order of Desktop's
    // fields; the location factory makes a new manager on each call, and the upkeep services are
    // left empty, so they do nothing.
    Desktop desktop{
        systemClock(),    environment_,    *defaults_,     *idleTime_,
        *activations_,    *sessionEvents_, *audio_,        *power_,
        *appearance_,     *notifications_, *statusItem_,   *terminal_,
        eventStore_,      httpFetcher_,    processRunner_, [] { return makeLocationManager(); },
        UpkeepServices{},
    };
    // These pointers stay valid only while this object lives.
    desktop.xResources = xResources_.get();
    desktop.windowSight = windowSight_.get();
    desktop.longestDrawingPause = longestDrawingPause(session_, valueOf(environment_, "SWAYSOCK"));
    return desktop;
}

}  // namespace quillfen
