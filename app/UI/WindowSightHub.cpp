/*
 * Keeps one entry per following, keyed by a rising id, and folds four things into whether a window
 * counts as seen: screens off, session locked, the installed source's answer and, where the
 * fallback applies, whether the window was looked at within kUnlookedSeconds. Every change of any
 * of them goes through tell, which calls a listener only when its answer differs from the one it
 * was last told. The source's callbacks and the driver's timers find their entry again by id, so
 * one that fires after its following ended finds nothing and does nothing. A following ends
 * through the subscription follow returns, which reaches the hub only while the hub exists.
 */
#include "UI/WindowSightHub.h"

#include <QCursor>
#include <QEvent>
#include <vector>

namespace quillfen {

WindowSightHub::WindowSightHub(AnimationDriver& driver, QObject* parent) : QObject(parent), driver_(driver) {}

WindowSightHub::~WindowSightHub() {
    for (auto& [id, entry] : entries_)
        if (entry.window) entry.window->removeEventFilter(this);
}

WindowSightHub& WindowSightHub::shared() {
    // Built on first use, on the shared driver, and kept until the program exits.
    static WindowSightHub hub;
    return hub;
}

void WindowSightHub::install(WindowSight* source) {
    // Installed with a null source, the look-at fallback applies at once, as there is no source
    // that tells covering.
    installed_ = true;
    source_ = source;
    for (auto& [id, entry] : entries_) {
        followAtSource(id, entry);
        lookedAt(id, entry);
    }
    // Only the entries whose answer changed hear of it.
    tellAll();
}

void WindowSightHub::uninstall() {
    installed_ = false;
    source_ = nullptr;
    screensOff_ = false;
    locked_ = false;
    for (auto& [id, entry] : entries_) {
        entry.source.reset();
        entry.sourceSeen = true;
        entry.unlooked.reset();
        entry.looked = true;
    }
    tellAll();
}

void WindowSightHub::setScreensOff(bool off) {
    if (off == screensOff_) return;
    screensOff_ = off;
    tellAll();
}

void WindowSightHub::setSessionLocked(bool locked) {
    if (locked == locked_) return;
    locked_ = locked;
    tellAll();
}

bool WindowSightHub::fallbackApplies() const {
    // With a source that tells covering, the fallback is off, and only the screens, the lock and
    // the source decide.
    return installed_ && !(source_ && source_->tellsCovering());
}

bool WindowSightHub::seen(const Entry& entry) const {
    if (screensOff_ || locked_ || !entry.sourceSeen) return false;
    return !fallbackApplies() || entry.looked;
}

WindowSightHub::Following WindowSightHub::follow(QWindow& window, std::function<void(bool)> onChange) {
    const std::uint64_t id = nextId_++;
    Entry& entry = entries_[id];
    entry.window = &window;
    entry.nativeWindow = window.winId();
    window.installEventFilter(this);
    // A window just shown counts as looked at: the person opened it, or it came in front.
    entry.pointerOver = window.geometry().contains(QCursor::pos(window.screen()));
    // The listener is set only after this, so a source that answers inside followAtSource changes
    // sourceSeen without calling anyone. The told value is then taken from the state reached here.
    entry.looked = true;
    followAtSource(id, entry);
    lookedAt(id, entry);
    entry.told = seen(entry);
    entry.onChange = std::move(onChange);
    // The weak pointer dies with the hub's self_, so ending a subscription after the hub is gone
    // does nothing.
    std::weak_ptr<WindowSightHub*> self = self_;
    return {Subscription([self, id] {
                if (auto hub = self.lock()) (*hub)->unfollow(id);
            }),
            entry.told};
}

void WindowSightHub::unfollow(std::uint64_t id) {
    auto found = entries_.find(id);
    if (found == entries_.end()) return;
    QPointer<QWindow> window = found->second.window;
    entries_.erase(found);
    if (!window) return;
    // Several followings may share one window; its event filter goes only with the last of them.
    for (const auto& [other, entry] : entries_)
        if (entry.window == window) return;
    window->removeEventFilter(this);
}

void WindowSightHub::followAtSource(std::uint64_t id, Entry& entry) {
    entry.source.reset();
    entry.sourceSeen = true;
    if (!source_) return;
    // A source may answer at once, before `follow` returns.
    entry.source = source_->follow(entry.nativeWindow, [this, id](bool seen) {
        auto found = entries_.find(id);
        if (found == entries_.end()) return;
        found->second.sourceSeen = seen;
        tell(id);
    });
}

void WindowSightHub::lookedAt(std::uint64_t id, Entry& entry) {
    const bool looking = entry.window && (entry.window->isActive() || entry.pointerOver);
    if (looking || !fallbackApplies()) {
        entry.unlooked.reset();
        entry.looked = true;
        return;
    }
    // A wait already running is not restarted, and none begins once the window counts as unlooked.
    // So the 180 seconds count from when looking first stopped, until activation, the pointer or a
    // change of source makes it looked again.
    if (entry.unlooked.active() || !entry.looked) return;
    entry.unlooked = driver_.after(kUnlookedSeconds, [this, id] {
        auto found = entries_.find(id);
        if (found == entries_.end()) return;
        found->second.looked = false;
        tell(id);
    });
}

void WindowSightHub::tell(std::uint64_t id) {
    auto found = entries_.find(id);
    if (found == entries_.end()) return;
    Entry& entry = found->second;
    const bool now = seen(entry);
    if (now == entry.told) return;
    entry.told = now;
    if (entry.onChange) entry.onChange(now);
}

void WindowSightHub::tellAll() {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : entries_)
        ids.push_back(id);
    // A listener may end any following, its own included.
    for (std::uint64_t id : ids)
        tell(id);
}

bool WindowSightHub::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::Enter && type != QEvent::Leave && type != QEvent::FocusIn && type != QEvent::FocusOut)
        return false;
    // Ids are gathered first and told after the walk, so a listener that ends followings never
    // changes the map while it is walked.
    std::vector<std::uint64_t> ids;
    for (auto& [id, entry] : entries_) {
        if (entry.window != watched) continue;
        if (type == QEvent::Enter) entry.pointerOver = true;
        if (type == QEvent::Leave) entry.pointerOver = false;
        // Activated, it is active only once this event is through: it counts as looked at now.
        const bool activated = type == QEvent::FocusIn || type == QEvent::Enter;
        if (activated) {
            entry.unlooked.reset();
            entry.looked = true;
        } else {
            lookedAt(id, entry);
        }
        ids.push_back(id);
    }
    for (std::uint64_t id : ids)
        tell(id);
    return false;
}

}  // namespace quillfen
