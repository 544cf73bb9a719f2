#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "UI/AnimationDriver.h"
#include "platform/WindowSight.h"

namespace quillfen {

// Where the application's windows learn what the desktop knows of whether a person can see them:
// the window manager's word (its desktops, its states, its covering, through the desktop's
// `WindowSight`) and the screens' (locked or off, which the controller passes on). Where the
// desktop cannot tell a covered window, a window nobody has looked at for a while counts as
// unseen: one that is not the active window and that the pointer has not been over for three
// minutes, until it is activated or the pointer comes over it again.
// Until a source is installed it tells nothing of its own, so that a view shown on its own (in a
// test, say) sees only what Qt tells. Used on the main thread.
class WindowSightHub : public QObject {
    Q_OBJECT
public:
    // How long a window may go unlooked at before it counts as unseen, where the desktop cannot
    // tell covering.
    static constexpr double kUnlookedSeconds = 180;

    explicit WindowSightHub(AnimationDriver& driver = AnimationDriver::shared(), QObject* parent = nullptr);
    ~WindowSightHub() override;

    // The application's, on the application's driver.
    static WindowSightHub& shared();

    // The desktop's source, or none where nothing answers; it must outlive the hub's use of it
    // (until `uninstall`). The windows followed so far are followed there from now on.
    void install(WindowSight* source);
    // Back to telling nothing of its own.
    void uninstall();
    // Every window counts as unseen while the screens are off or the session is locked.
    void setScreensOff(bool off);
    void setSessionLocked(bool locked);

    struct Following {
        Subscription subscription;
        // Whether the window counts as seen now; `onChange` hears each change from here on.
        bool seen = true;
    };
    // Follows the top-level `window`, which has its native window already.
    [[nodiscard]] Following follow(QWindow& window, std::function<void(bool seen)> onChange);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWindow> window;
        std::uint64_t nativeWindow = 0;
        std::function<void(bool)> onChange;
        bool sourceSeen = true;
        bool pointerOver = false;
        bool looked = true;
        bool told = true;
        Subscription source;
        AnimationDriver::Handle unlooked;
    };

    bool fallbackApplies() const;
    bool seen(const Entry& entry) const;
    void followAtSource(std::uint64_t id, Entry& entry);
    // Whether the person may be looking at it now: it is active, or the pointer is over it. The
    // wait that rests it starts when neither is true.
    void lookedAt(std::uint64_t id, Entry& entry);
    void tell(std::uint64_t id);
    void tellAll();
    void unfollow(std::uint64_t id);

    AnimationDriver& driver_;
    bool installed_ = false;
    WindowSight* source_ = nullptr;
    bool screensOff_ = false;
    bool locked_ = false;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t nextId_ = 1;
    std::shared_ptr<WindowSightHub*> self_ = std::make_shared<WindowSightHub*>(this);
};

}  // namespace quillfen
