/*
 * Joins several WindowSight sources into one that reports a window as seen only while every source
 * does, and reports covering where any source tells of it. Each follow keeps one shared Followed
 * record. It holds the last answer of each source and the combined answer last passed on.
 */
#include "platform/CombinedWindowSight.h"

#include <algorithm>

namespace quillfen {

namespace {

class CombinedWindowSight final : public WindowSight {
public:
    explicit CombinedWindowSight(std::vector<std::unique_ptr<WindowSight>> sources)
        : sources_(std::move(sources)) {}

    Subscription follow(std::uint64_t nativeWindow, std::function<void(bool)> onChange) override {
        // Shared with each source's listener, so that one that answers while the others are still
        // being asked, or after the subscription went, finds it.
        auto followed = std::make_shared<Followed>();
        followed->onChange = std::move(onChange);
        // Every source starts as seen and told starts true, so onChange fires only when the
        // combined answer first turns false, and on each flip after that. seen is sized before any
        // source is asked, because a source may answer from inside follow.
        followed->seen.assign(sources_.size(), true);
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            std::weak_ptr<Followed> weak = followed;
            followed->subscriptions.push_back(sources_[i]->follow(nativeWindow, [weak, i](bool seen) {
                if (auto f = weak.lock()) f->hear(i, seen);
            }));
        }
        return Subscription([followed] {
            // Clearing the callback first silences answers that arrive while the source
            // subscriptions are being released.
            followed->onChange = nullptr;
            followed->subscriptions.clear();
        });
    }

    bool tellsCovering() const override {
        return std::any_of(sources_.begin(), sources_.end(),
                           [](const auto& source) { return source->tellsCovering(); });
    }

private:
    struct Followed {
        std::function<void(bool)> onChange;
        std::vector<bool> seen;
        std::vector<Subscription> subscriptions;
        bool told = true;

        void hear(std::size_t source, bool seenThere) {
            seen[source] = seenThere;
            const bool all = std::all_of(seen.begin(), seen.end(), [](bool s) { return s; });
            if (all == told) return;
            told = all;
            if (onChange) onChange(all);
        }
    };

    std::vector<std::unique_ptr<WindowSight>> sources_;
};

}  // namespace

std::unique_ptr<WindowSight> combineWindowSights(std::vector<std::unique_ptr<WindowSight>> sources) {
    // Null sources are dropped. With none left, all_of over no answers keeps the window seen, and
    // tellsCovering is false.
    std::erase(sources, nullptr);
    return std::make_unique<CombinedWindowSight>(std::move(sources));
}

}  // namespace quillfen
