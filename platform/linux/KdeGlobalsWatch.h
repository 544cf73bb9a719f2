#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Config/KdeGlobals.h"
#include "Support/PathWalk.h"

namespace quillfen {

// KDE's kdeglobals, read at start and again as soon as it changes. The kernel tells of changes in
// the folder that holds it (inotify, on the main loop through a socket notifier): KDE writes the
// file whole beside it and renames it over, so the folder is watched rather than the file, and
// nothing is asked at rest. Where the file is the user's link, the folder its target is in is
// watched too. Each folder is watched as the careful walk found it, through its descriptor, never
// by a name that could have been swapped meanwhile; what is read is read as SafeFile reads.
class KdeGlobalsWatch final : public QObject {
public:
    // `onChange` is called on the main thread whenever what the file says changes, or it comes or
    // goes (missing, refused).
    KdeGlobalsWatch(std::filesystem::path file, std::function<void()> onChange);
    ~KdeGlobalsWatch() override;

    // What the file says; nothing while it is missing or refused.
    const std::optional<KdeGlobals>& current() const { return current_; }

private:
    void watchWhereItIs();
    void changesCame();
    void reread();

    std::filesystem::path file_;
    std::function<void()> onChange_;
    PathWalk::Fd inotify_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Each folder watched, by its watch, with the names in it that are the file or lead to it.
    std::map<int, std::set<std::string>> watched_;
    std::optional<KdeGlobals> current_;
    bool toldUnwatched_ = false;
};

}  // namespace quillfen
