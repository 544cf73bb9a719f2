/*
 * Keeps the controller's slower facts fresh. Timers and session events drive the tick and a
 * five-minute refresh of the body, sky and mind connection, and each reading runs through work_.
 * Every job copies what it needs into its lambda and reports back through a callback guarded by a
 * QPointer, so a result that arrives after the controller is gone is ignored. The Codex and Claude
 * body readings each keep an in-flight flag, so a request made while one is running is dropped.
 * The calendar reading is stored in the inspect model, and currentCalendarDensity reads it back
 * from there.
 */
#include <filesystem>
#include <variant>

#include "AppController.h"
#include "Mind/ClaudeSidecarMind.h"
#include "Reflection/Reflection.h"
#include "Sky/FarlumeClient.h"
#include "Support/Text.h"

namespace quillfen {

namespace {

// Five minutes between refreshes of the body, sky and mind connection.
constexpr double kBodyIntervalSeconds = 300;
// Passed to the Codex reader as its staleness limit, in seconds.
constexpr double kCodexStaleAfter = 7200;
// All four rechecks are scheduled at once from connectClaude, so they land 8, 16, 30 and 60
// seconds after the login starts, not after one another.
constexpr double kConnectionRechecksSeconds[] = {8, 16, 30, 60};

}  // namespace

void AppController::scheduleTicks() {
    // This timer callback holds a raw this, unlike the event callbacks below, which go through a
    // QPointer.
    tickTimer_ = desktop_.scheduler.every(tickInterval_, [this] { runTick(); });
    // Waking from sleep, the screens coming back and the session unlocking each tick at once.
    // The sensing read subscribed first, so it already knows the new state.
    QPointer<AppController> self(this);
    auto tick = [self] {
        if (self) self->runTick();
    };
    sessionSubscription_ = desktop_.sessionEvents.subscribe({
        [tick](bool asleep) {
            // Only waking triggers a tick; going to sleep does not.
            if (!asleep) tick();
        },
        [tick](bool locked) {
            // Likewise, only unlocking triggers a tick.
            if (!locked) tick();
        },
        tick,
    });
    switchesGapSubscription_ = desktop_.activations.subscribeToGap([self] {
        if (self) self->refreshSensingGaps();
    });
    // One tick right away, so the first decision does not wait a whole interval.
    runTick();
}

void AppController::scheduleBodyRefresh() {
    bodyTimer_ = desktop_.scheduler.every(kBodyIntervalSeconds, [this] {
        refreshBody();
        refreshSky();
        refreshMindConnection();
    });
}

std::string AppController::todayLineFor(const TickResult& result, const std::string& reflection) {
    const auto silence = result.silence();
    // With no silence the reflection is used as it stands, even when it is empty.
    if (!silence) return reflection;
    switch (*silence) {
        case SilenceReason::notEarnedYet:
            return reflection;
        case SilenceReason::rateCapReached:
            return "I already said my one thing this week.";
        case SilenceReason::nighttime:
            return "Night. I only watch, I don\u2019t speak after dark.";
        case SilenceReason::userIsAway:
            return "You\u2019re away from the desk. Nothing to note.";
        case SilenceReason::heldForFocus:
            return "You\u2019re deep in it. I\u2019ll stay quiet.";
        case SilenceReason::waitingForCodex:
            return "The work is moving on its own. I\u2019m just watching.";
    }
    return reflection;
}

void AppController::refreshTodayLine(const TickResult& result) {
    std::optional<AgentSummary> summary;
    if (claudeBody_.available) {
        const auto fired = budget_ ? budget_->firedToday() : 0;
        summary = claudeBody_.toSummary(desktop_.now(), static_cast<int>(fired), std::nullopt);
    }
    // Only a fire or a not-yet-earned silence uses the reflection. Every other silence gets its
    // fixed line, and a result that neither fired nor carries a silence publishes an empty line.
    const bool reflective = result.fired() != nullptr || result.silence() == SilenceReason::notEarnedYet;
    std::string reflection = reflective ? Reflection::choose(generatedReflection_, Reflection::todayLine(summary)) : "";
    publishTodayLine(todayLineFor(result, reflection));
}

std::optional<std::string> AppController::skyLine(const SkyTail& tail) {
    // Comparing the optional with true treats unknown daylight as dark. For example, a condition
    // "Clear" gives "clear, good light right now" in daylight and "clear out right now" otherwise.
    if (tail.skyCondition) {
        return Text::lowercasedAscii(*tail.skyCondition) +
               (tail.isDaylight == true ? ", good light right now" : " out right now");
    }
    if (tail.isDaylight == true) return "good light out right now";
    return std::nullopt;
}

std::optional<std::string> AppController::outsidePhrase(const SkyVerdict& verdict) {
    // Without a tail, even a worth-it verdict publishes an absent fact.
    if (!verdict.tail()) return std::nullopt;
    const SkyTail& tail = *verdict.tail();
    switch (verdict.kind()) {
        case SkyVerdict::Kind::worthIt:
            return skyLine(tail).value_or("good light out right now");
        case SkyVerdict::Kind::rare:
            // An empty name falls back to the sky line; a name "Meteor Shower" gives "meteor
            // shower out tonight, worth looking up".
            if (tail.rareEventName && !tail.rareEventName->empty())
                return Text::lowercasedAscii(*tail.rareEventName) + " out tonight, worth looking up";
            return skyLine(tail).value_or("clear enough to be worth it");
        case SkyVerdict::Kind::unknown:
            break;
    }
    return std::nullopt;
}

void AppController::refreshSky() {
    // With location off, the last published outside fact is left as it was.
    if (config_.locationMode == LocationMode::none) return;
    FarlumeClient client(config_, desktop_.httpFetcher);
    std::optional<CoarseLocation> location;
    if (locationProvider_) location = locationProvider_->lastFix();
    // A place never fixed may have no service behind it, which is noted; a fix taken earlier
    // still serves.
    if (locationProvider_ && !location) (void)hasLocationService();
    QPointer<AppController> self(this);
    // Several checks may be out at once; the last to come back wins.
    work_->run<SkyVerdict>(
        "the sky check", [client, location](std::stop_token) { return client.skyCheck(location); },
        [self](SkyVerdict verdict) {
            if (!self) return;
            self->publishOutsideFact(outsidePhrase(verdict));
        });
}

void AppController::refreshMindConnection() {
    // The checks run in order: cloud mind off, then tool missing, and only then the slow login
    // check in the background.
    if (!config_.cloudMindEnabled) {
        publishMindConnection(MindConnection::off);
        return;
    }
    const std::optional<std::string> found = desktop_.claudeTool();
    if (!found) {
        publishMindConnection(MindConnection::notInstalled);
        return;
    }
    QPointer<AppController> self(this);
    auto runner = desktop_.processRunner;
    work_->run<std::optional<bool>>(
        "the mind connection check",
        [runner, exe = *found](std::stop_token stop) {
            // With no process runner, the parser gets nullopt instead of output.
            return MindConnections::loggedInFromAuthStatusJson(runner ? runClaudeAuthStatus(*runner, exe, stop)
                                                                      : std::nullopt);
        },
        [self](std::optional<bool> loggedIn) {
            if (!self) return;
            self->publishMindConnection(MindConnections::read(true, true, loggedIn));
        });
}

void AppController::connectClaude() {
    // The path goes to the terminal as its own argument: no shell reads it. Without the tool
    // there is nothing to log in to; the rechecks below still notice one installed meanwhile.
    if (const auto tool = desktop_.claudeTool()) {
        // The tool is looked up again on every call, so one installed since start-up is found.
        desktop_.terminal.run(*tool, {"auth", "login"});
    } else {
        noteOnce("connect-without-tool", "mind", "no claude tool to log in with");
    }
    for (double seconds : kConnectionRechecksSeconds)
        later(seconds, [this] { refreshMindConnection(); });
}

std::optional<std::string> AppController::runClaudeAuthStatus(const ProcessRunner& runner, const std::string& exe,
                                                              std::stop_token stop, double deadlineSeconds) {
    // The runner reads the tool's output while it runs, so a long answer cannot fill the pipe
    // and hold the tool until the deadline, and it ends a tool that outlives the deadline.
    const ProcessResult result = runner.run(exe, {"auth", "status"}, deadlineSeconds, stop);
    // Only a string result counts as output; any other alternative gives nullopt.
    if (const auto* output = std::get_if<std::string>(&result)) return *output;
    return std::nullopt;
}

void AppController::refreshCodexStatus() {
    // A reading already in flight takes precedence and this call is dropped; the flag is cleared
    // only in the completion callback.
    if (codexStatusReading_) return;
    QPointer<AppController> self(this);
    const TimePoint now = desktop_.now();
    codexStatusReading_ = work_->run<CodexActivitySnapshot>(
        "the Codex reading",
        [now, read = desktop_.core.readCodex](std::stop_token) { return read(now, kCodexStaleAfter); },
        [self](CodexActivitySnapshot snapshot) {
            if (!self) return;
            // Stored, not published: runTick reads isTaskRunning from this snapshot.
            self->codexSnapshot_ = snapshot;
            self->codexStatusReading_ = false;
        });
}

void AppController::refreshBody() {
    if (bodyReading_) return;
    QPointer<AppController> self(this);
    const TimePoint now = desktop_.now();
    bodyReading_ = work_->run<ClaudeBody>(
        "the Claude body reading",
        [now, read = desktop_.core.readClaudeBody](std::stop_token) { return read(now, 7); },
        [self](ClaudeBody body) {
            if (!self) return;
            self->bodyReading_ = false;
            self->setClaudeBody(std::move(body));
            self->publishBody();
        });
}

void AppController::refreshCrossSignals() {
    QPointer<AppController> self(this);
    const TimePoint now = desktop_.now();
    work_->run<AIToolSignal>(
        "the AI tool reading", [now, read = desktop_.core.readAITools](std::stop_token) { return read(now); },
        [self](AIToolSignal signal) {
            if (self) self->publishAITool(signal);
        });
    // Only with full access is the calendar read at all; the folder is read off this thread.
    auto store = desktop_.eventStore;
    // With no store, or with any access other than full access, the calendar is skipped and the
    // last calendar facts stay in the inspect model.
    if (!store || store->accessStatus() != CalendarAccess::fullAccess) return;
    work_->run<CalendarSignal>("the calendar reading",
                               [store, now](std::stop_token) { return CalendarReader::read(*store, now); },
                               [self](CalendarSignal signal) {
                                   if (self) self->applyCalendar(signal);
                               });
}

void AppController::applyCalendar(const CalendarSignal& signal) {
    // These fields are also the stored reading that currentCalendarDensity reads back.
    inspectModel_.setCalAuthorized(signal.authorized);
    inspectModel_.setCalMeetingsToday(signal.meetingsToday);
    inspectModel_.setCalBusyMin(signal.busyMinutesToday);
    inspectModel_.setCalBackToBack(signal.backToBack);
    inspectModel_.setCalNextInMin(signal.nextInMin);
}

// The inspect window's calendar fields are the controller's memory of the last reading.
std::optional<RhythmScore::CalendarDensity> AppController::currentCalendarDensity() const {
    if (!inspectModel_.calAuthorized()) return std::nullopt;
    return RhythmScore::CalendarDensity{inspectModel_.calBackToBack(), inspectModel_.calBusyMin()};
}

}  // namespace quillfen
