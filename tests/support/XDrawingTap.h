#pragma once

#include <sys/types.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "support/DrawingCount.h"

namespace quillfen::test {

// An X display of its own in front of a real one, through which a program's every connection
// passes unchanged: it counts the requests that draw into windows (core drawing, an image put
// through shared memory, a pixmap presented), as the X server receives them, whatever covers the
// windows. A program whose drawing rests sends none. Its display goes with the object.
class XDrawingTap : public DrawingCount {
public:
    // In front of `display` (":3"), whose socket is in /tmp/.X11-unix. Xwayland lets in only
    // clients of its own user: a tap run by root meets it as `serverUser`, where given.
    explicit XDrawingTap(const std::string& display, std::optional<uid_t> serverUser = std::nullopt);
    ~XDrawingTap();
    XDrawingTap(const XDrawingTap&) = delete;
    XDrawingTap& operator=(const XDrawingTap&) = delete;

    // Empty when no display could be taken.
    const std::string& display() const { return name_; }

private:
    void run();

    int upstream_ = -1;
    std::optional<uid_t> serverUser_;
    std::string name_;
    std::string socketPath_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace quillfen::test
