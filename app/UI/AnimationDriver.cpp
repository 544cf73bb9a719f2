/*
 * Runs every motion and every timed step on one clock: animations and waiting steps sit in two
 * maps keyed by ids that only grow, and a single-shot precise timer calls `advance`, which runs
 * due events in time order with `current_` set to each one's instant, then samples the motions
 * still moving. `schedule` re-arms the timer after any change made outside `advance`, and
 * `advance` calls it once more at its end. Handles reach the driver only through a shared block
 * whose pointer the destructor clears, so a handle that outlives its driver does nothing.
 * `AnimatedValue` wraps one motion and calls `onChange` only when the stored number actually
 * changes.
 */
#include "UI/AnimationDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace quillfen {

// The one block every handle holds weakly; `driver` goes null when the driver is destroyed, so
// `reset` and `active` find nothing to touch.
struct AnimationDriver::Handle::Shared {
    AnimationDriver* driver = nullptr;
};

double Course::at(double now) const {
    // The negated test also sends a NaN duration straight to the end; progress is clamped, so
    // start 1.0, duration 0.5 and now 1.25 gives `along(0.5)`.
    if (!(animation.duration > 0) || now >= end()) return to;
    return along(std::clamp((now - start) / animation.duration, 0.0, 1.0));
}

MotionClock steadyMotionClock() {
    return [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
}

AnimationDriver::AnimationDriver(MotionClock clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), shared_(std::make_shared<Handle::Shared>()) {
    // The timer is single-shot because `schedule` arms it afresh for each wake.
    shared_->driver = this;
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        ++wakes_;
        advance();
    });
}

AnimationDriver::~AnimationDriver() {
    // From here on, every live handle's `reset` only forgets its id.
    shared_->driver = nullptr;
}

AnimationDriver& AnimationDriver::shared() {
    // Lives as long as the process; its timer belongs to the main thread.
    static auto* driver = new AnimationDriver();
    return *driver;
}

AnimationDriver::Handle::Handle(Handle&& other) noexcept
    : shared_(std::move(other.shared_)), id_(std::exchange(other.id_, 0)) {}

AnimationDriver::Handle& AnimationDriver::Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        // This handle's own work is cancelled before it takes over the other's.
        reset();
        shared_ = std::move(other.shared_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void AnimationDriver::Handle::reset() {
    if (id_ == 0) return;
    if (auto shared = shared_.lock(); shared && shared->driver) {
        // Ids are unique across both maps, so at most one erase removes anything.
        shared->driver->motions_.erase(id_);
        shared->driver->steps_.erase(id_);
        // Inside `advance` the reschedule is left to its end.
        if (!shared->driver->processing_) shared->driver->schedule();
    }
    id_ = 0;
    shared_.reset();
}

bool AnimationDriver::Handle::active() const {
    if (id_ == 0) return false;
    auto shared = shared_.lock();
    if (!shared || !shared->driver) return false;
    return shared->driver->motions_.count(id_) != 0 || shared->driver->steps_.count(id_) != 0;
}

double AnimationDriver::now() const {
    // During `advance` this is the running event's instant, so work it starts is timed from there
    // rather than from the wall clock.
    return processing_ ? current_ : clock_();
}

bool AnimationDriver::idle() const {
    return motions_.empty() && steps_.empty();
}

bool AnimationDriver::animating() const {
    return !motions_.empty();
}

AnimationDriver::Handle AnimationDriver::animate(double from, double to, const Animation& animation,
                                                 std::function<void(double)> apply,
                                                 std::function<void()> finished, double frameInterval) {
    std::uint64_t id = nextId_++;
    Motion m;
    m.course = {from, to, now(), animation};
    // Sampling is never finer than 120 a second: a requested 0.001 becomes about 8.3 ms.
    m.frameInterval = std::max(frameInterval, 1.0 / 120.0);
    m.apply = std::move(apply);
    m.finished = std::move(finished);
    if (!(animation.duration > 0)) {
        // Nothing to time: the end at once, as a finished motion.
        if (m.apply) m.apply(to);
        if (m.finished) m.finished();
        // An empty handle: `active()` is false at once.
        return {};
    }
    motions_.emplace(id, std::move(m));
    if (!processing_) schedule();
    return Handle(shared_, id);
}

AnimationDriver::Handle AnimationDriver::after(double seconds, std::function<void()> step) {
    std::uint64_t id = nextId_++;
    // A negative delay runs at the present, never in the past.
    steps_.emplace(id, Step{now() + std::max(0.0, seconds), std::move(step)});
    if (!processing_) schedule();
    return Handle(shared_, id);
}

AnimationDriver::Handle AnimationDriver::every(double seconds, std::function<void()> step) {
    // A period of nothing would never let the driver rest.
    const double period = std::max(seconds, 1e-3);
    std::uint64_t id = nextId_++;
    steps_.emplace(id, Step{now() + period, std::move(step), period});
    if (!processing_) schedule();
    return Handle(shared_, id);
}

void AnimationDriver::advance() {
    // A step that calls `advance` does nothing; the outer pass goes on.
    if (processing_) return;
    // The target is read once, so a step booked by a running step with a short delay still runs in
    // this same pass if its instant is not past the target.
    double target = clock_();
    processing_ = true;
    for (;;) {
        // The earliest due event: an animation's end before a step at the same instant, and
        // among equals the one made first.
        std::optional<std::uint64_t> endId, stepId;
        double when = std::numeric_limits<double>::infinity();
        for (const auto& [id, m] : motions_) {
            if (endOf(m) < when) {
                when = endOf(m);
                endId = id;
            }
        }
        for (const auto& [id, s] : steps_) {
            if (s.due < when) {
                when = s.due;
                endId.reset();
                stepId = id;
            }
        }
        // Also stops when nothing is due at all (`when` stays infinite).
        if (!(when <= target)) break;
        // The driver's present never moves backwards.
        current_ = std::max(current_, when);
        if (endId) {
            // Moved out and erased before its callbacks, so they may start motions or reset
            // handles freely; its handle now reads inactive.
            Motion m = std::move(motions_.at(*endId));
            motions_.erase(*endId);
            if (m.apply) m.apply(m.course.to);
            if (m.finished) m.finished();
        } else if (Step& due = steps_.at(*stepId); due.period > 0) {
            // Its next instant after the present stays booked while it runs, so the step may
            // cancel itself; the ones it slept through are not made up.
            due.due += due.period * (std::floor((target - due.due) / due.period) + 1);
            // A copy, because the step may reset its own handle and destroy the stored function
            // while it runs.
            const std::function<void()> run = due.run;
            if (run) run();
        } else {
            Step s = std::move(due);
            steps_.erase(*stepId);
            if (s.run) s.run();
        }
    }
    current_ = std::max(current_, target);
    // Ids are taken first because `apply` may erase or add motions; erased ones are skipped, and
    // added ones wait for the next pass.
    std::vector<std::uint64_t> ids;
    ids.reserve(motions_.size());
    for (const auto& entry : motions_) ids.push_back(entry.first);
    for (auto id : ids) {
        auto it = motions_.find(id);
        if (it == motions_.end()) continue;
        Motion& m = it->second;
        double v = m.course.at(current_);
        // A value is handed on only the first time or when it differs from the last one handed on.
        if (!m.applied || v != m.lastApplied) {
            m.applied = true;
            m.lastApplied = v;
            if (m.apply) m.apply(v);
        }
    }
    // `schedule` times the next frame from this.
    lastFrame_ = current_;
    processing_ = false;
    schedule();
}

void AnimationDriver::schedule() {
    double wake = std::numeric_limits<double>::infinity();
    for (const auto& [id, s] : steps_) wake = std::min(wake, s.due);
    double interval = std::numeric_limits<double>::infinity();
    for (const auto& [id, m] : motions_) {
        interval = std::min(interval, m.frameInterval);
        wake = std::min(wake, endOf(m));
    }
    // Last frame 2.0, now 2.005, interval 1/60: the next frame is due at about 2.0217.
    if (std::isfinite(interval)) wake = std::min(wake, std::max(lastFrame_, now()) + interval);
    if (!std::isfinite(wake)) {
        timer_.stop();
        return;
    }
    double delay = std::max(0.0, wake - clock_());
    // Rounded up to whole milliseconds, so a delay of 0.0163 s waits 17 ms and the timer never
    // fires before the wake.
    timer_.start(static_cast<int>(std::ceil(delay * 1000.0)));
    // The event loop times the wait from its own look at the clock. Should the clock have moved
    // past the wake in between (a thread paused there, a clock that moves in steps), the wait
    // would run a whole delay too long: wake at once instead.
    if (delay > 0 && clock_() >= wake) timer_.start(0);
}

AnimatedValue::AnimatedValue(AnimationDriver& driver, double initial, std::function<void()> onChange)
    : driver_(&driver), value_(initial), target_(initial), onChange_(std::move(onChange)) {}

void AnimatedValue::store(double v) {
    // Equal values are dropped, so `onChange` fires only on a real change.
    if (v == value_) return;
    value_ = v;
    if (onChange_) onChange_();
}

void AnimatedValue::set(double v) {
    // Cancelled first so no pending sample overwrites the new value.
    motion_.reset();
    target_ = v;
    store(v);
}

void AnimatedValue::animateTo(double v, const Animation& animation, double frameInterval) {
    // Read before the reset: once the motion is dropped, `current()` would fall back to the last
    // sampled `value_`.
    const double from = current();
    motion_.reset();
    target_ = v;
    // Mirrors the driver's course so `current()` agrees with it between samples; with a zero
    // duration, `animate` stores `v` before returning.
    course_ = {from, v, driver_->now(), animation};
    motion_ = driver_->animate(from, v, animation, [this](double x) { store(x); }, {}, frameInterval);
}

}  // namespace quillfen
