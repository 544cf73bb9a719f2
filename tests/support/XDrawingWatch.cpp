#include "support/XDrawingWatch.h"

namespace quillfen::test {

XDrawingWatch::XDrawingWatch(const std::vector<std::string>& command)
    : client_(std::make_unique<ChildProcess>(command, std::map<std::string, std::string>{}, 3)),
      reader_([this] { run(); }) {}

XDrawingWatch::~XDrawingWatch() {
    stop_ = true;
    reader_.join();
}

bool XDrawingWatch::watching(std::chrono::milliseconds timeout) const {
    waitUntil([&] { return watching_ || ended_; }, timeout);
    return watching_;
}

void XDrawingWatch::run() {
    std::string unread;
    while (!stop_) {
        // In short reads, so that each drawing is counted within a tenth of a second of the client's
        // line, and the object may go meanwhile.
        const std::string read = client_->readRest(std::chrono::milliseconds(50));
        if (read.empty() && !client_->running()) {
            ended_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        unread += read;
        std::size_t drew = 0;
        for (std::size_t end; (end = unread.find('\n')) != std::string::npos; unread.erase(0, end + 1)) {
            if (unread.compare(0, end, "drew") == 0)
                ++drew;
            else if (unread.rfind("watching", 0) == 0)
                watching_ = true;
        }
        counted(drew);
    }
}

}  // namespace quillfen::test
