#include "platform/linux/KdeGlobalsWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Support/SystemLog.h"

namespace quillfen {

namespace {

// What in a folder may change the file: a name made, removed, renamed to or from, written whole,
// or its mode changed (a file made unreadable, or readable again). The folder itself going (or
// renamed away) means looking for it again.
constexpr std::uint32_t kKdeGlobalsChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                             IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                             IN_ONLYDIR;

}  // namespace

KdeGlobalsWatch::KdeGlobalsWatch(std::filesystem::path file, std::function<void()> onChange)
    : file_(std::move(file)),
      onChange_(std::move(onChange)),
      inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (inotify_.ok()) {
        notifier_ = std::make_unique<QSocketNotifier>(inotify_.get(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { changesCame(); });
        // Watched before the first read: a change between the two is then told, not lost.
        watchWhereItIs();
    } else {
        SystemLog::notice("appearance", "changes to " + file_.string() + " cannot be followed (" +
                                            std::strerror(errno) + "): as it was at start");
    }
    current_ = readKdeGlobals(file_);
}

KdeGlobalsWatch::~KdeGlobalsWatch() = default;

void KdeGlobalsWatch::watchWhereItIs() {
    // The walk alone, without judging whose the file is: watching reads nothing, and a file
    // refused now is read again when it changes.
    const PathWalk::Found found = PathWalk::walk(file_, PathWalk::Kind::file);
    std::vector<std::pair<int, std::string>> places;
    if (found.namedFolder.ok()) places.emplace_back(found.namedFolder.get(), found.namedName);
    if (found.folder.ok() && !found.name.empty()) places.emplace_back(found.folder.get(), found.name);
    std::map<int, std::set<std::string>> watched;
    for (const auto& [folder, name] : places) {
        // The folder the walk holds, through its descriptor's own name: the kernel finds the very
        // folder, whatever was renamed on the way since. The same folder twice is one watch.
        const std::string held = "/proc/self/fd/" + std::to_string(folder);
        const int watch = ::inotify_add_watch(inotify_.get(), held.c_str(), kKdeGlobalsChanges);
        if (watch >= 0) watched[watch].insert(name);
    }
    for (const auto& [watch, names] : watched_)
        if (watched.count(watch) == 0) ::inotify_rm_watch(inotify_.get(), watch);
    watched_ = std::move(watched);
    if (watched_.empty() && !toldUnwatched_) {
        toldUnwatched_ = true;
        SystemLog::notice("appearance",
                          "the folder of " + file_.string() +
                              " cannot be watched: its changes are not followed until it is there");
    }
}

void KdeGlobalsWatch::changesCame() {
    bool ours = false;
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t got = ::read(inotify_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // The queue overflowed, or a folder went: anything may have changed.
            if ((event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0 ||
                event->len == 0) {
                ours = true;
                continue;
            }
            const auto names = watched_.find(event->wd);
            ours = ours || (names != watched_.end() && names->second.count(event->name) != 0);
        }
    }
    if (!ours) return;
    watchWhereItIs();
    reread();
}

void KdeGlobalsWatch::reread() {
    std::optional<KdeGlobals> now = readKdeGlobals(file_);
    if (now == current_) return;
    current_ = std::move(now);
    if (onChange_) onChange_();
}

}  // namespace quillfen
