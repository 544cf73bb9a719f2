#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/DrawingCount.h"

namespace quillfen::test {

// A program's drawing into its windows as the X server receives it, whatever covers or hides the
// windows, counted from beside it by the tests' client (`x11-drawings`, through the server's RECORD
// extension) on the X display, and with the authority, that `command` runs it with: the program's
// own connection is left as it is. The count goes with the object.
class XDrawingWatch : public DrawingCount {
public:
    // `command` runs the tests' client's `x11-drawings TITLE`, for the program's window of that title.
    explicit XDrawingWatch(const std::vector<std::string>& command);
    ~XDrawingWatch();
    XDrawingWatch(const XDrawingWatch&) = delete;
    XDrawingWatch& operator=(const XDrawingWatch&) = delete;

    // Waits until the window is there and its client's drawing is followed; says whether it is.
    bool watching(std::chrono::milliseconds timeout = kPatience) const;

private:
    void run();

    std::unique_ptr<ChildProcess> client_;
    std::atomic<bool> watching_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

}  // namespace quillfen::test
