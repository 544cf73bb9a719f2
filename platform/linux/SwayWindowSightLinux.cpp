#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Support/SystemLog.h"
#include "platform/linux/WindowSightLinux.h"

namespace quillfen {

namespace {

// i3's IPC, which sway speaks: a message is this magic, the payload's length and the message's
// type (both 32 bits in the machine's order), then the payload. An event's type has the high bit.
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t kHeaderSize = sizeof(kMagic) + 8;
constexpr std::uint32_t kSubscribe = 2;
constexpr std::uint32_t kGetTree = 4;
constexpr std::uint32_t kEventBit = 0x80000000u;
// A tree of hundreds of windows is a few hundred kilobytes; a message past this is not sway's.
constexpr std::uint32_t kLargestMessage = 64u << 20;
// sway changes what it shows in a transaction, which waits for the clients to draw their new
// sizes (at most 200 ms by default), and its tree says what is shown: the tree asked at once may
// still show the old layout, so it is asked again after these. The last look is for a machine so
// busy that sway itself finishes late.
constexpr double kLaterLooksSeconds[] = {0.4, 1.6};
// The tree nests a few levels per container; one deeper than this is not read.
constexpr int kDeepestNode = 256;

void collectViews(const nlohmann::json& node, std::map<std::uint64_t, bool>& views, int depth) {
    if (depth > kDeepestNode || !node.is_object()) return;
    auto window = node.find("window");
    auto visible = node.find("visible");
    if (window != node.end() && window->is_number_unsigned() && visible != node.end() &&
        visible->is_boolean())
        views[window->get<std::uint64_t>()] = visible->get<bool>();
    for (const char* children : {"nodes", "floating_nodes"}) {
        auto list = node.find(children);
        if (list == node.end() || !list->is_array()) continue;
        for (const auto& child : *list)
            collectViews(child, views, depth + 1);
    }
}

std::optional<std::map<std::uint64_t, bool>> x11ViewsVisible(std::string_view tree) {
    const auto root = nlohmann::json::parse(tree, nullptr, false);
    if (root.is_discarded()) return std::nullopt;
    std::map<std::uint64_t, bool> views;
    collectViews(root, views, 0);
    return views;
}

class SwayWindowSight final : public WindowSight {
public:
    SwayWindowSight(int socket, Delay delay) : socket_(socket), delay_(std::move(delay)) {
        reader_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
        QObject::connect(reader_.get(), &QSocketNotifier::activated, reader_.get(), [this] { receive(); });
        writer_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Write);
        writer_->setEnabled(false);
        QObject::connect(writer_.get(), &QSocketNotifier::activated, writer_.get(), [this] { flush(); });
        send(kSubscribe, R"(["window","workspace"])");
        askForTree();
    }

    ~SwayWindowSight() override {
        reader_.reset();
        writer_.reset();
        ::close(socket_);
    }

    Subscription follow(std::uint64_t nativeWindow, std::function<void(bool)> onChange) override {
        const std::uint64_t id = nextId_++;
        followed_[id] = Followed{nativeWindow, std::move(onChange), true};
        // A window shown a moment ago may be in no tree yet: its "new" event asks again.
        askForTree();
        std::weak_ptr<SwayWindowSight*> self = self_;
        return Subscription([self, id] {
            if (auto source = self.lock()) (*source)->followed_.erase(id);
        });
    }

    bool tellsCovering() const override { return true; }

private:
    struct Followed {
        std::uint64_t window = 0;
        std::function<void(bool)> onChange;
        bool told = true;
    };

    void send(std::uint32_t type, std::string_view payload) {
        const auto length = static_cast<std::uint32_t>(payload.size());
        output_.append(kMagic, sizeof(kMagic));
        output_.append(reinterpret_cast<const char*>(&length), sizeof(length));
        output_.append(reinterpret_cast<const char*>(&type), sizeof(type));
        output_.append(payload);
        flush();
    }

    void flush() {
        while (!lost_ && !output_.empty()) {
            const ssize_t sent = ::send(socket_, output_.data(), output_.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                output_.erase(0, static_cast<std::size_t>(sent));
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                lose();
                return;
            }
        }
        if (writer_) writer_->setEnabled(!lost_ && !output_.empty());
    }

    void askForTree() {
        if (treeAsked_) {
            askAgain_ = true;
            return;
        }
        treeAsked_ = true;
        send(kGetTree, {});
    }

    void receive() {
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::recv(socket_, chunk, sizeof(chunk), 0);
            if (got > 0) {
                input_.append(chunk, static_cast<std::size_t>(got));
                if (!takeMessages()) return;
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            lose();
            return;
        }
    }

    // Handles every whole message read so far; false once the connection is given up.
    bool takeMessages() {
        while (input_.size() >= kHeaderSize) {
            if (std::memcmp(input_.data(), kMagic, sizeof(kMagic)) != 0) {
                SystemLog::info("display",
                                "sway's socket sent something that is not its IPC; it is no longer read");
                lose();
                return false;
            }
            std::uint32_t length = 0, type = 0;
            std::memcpy(&length, input_.data() + sizeof(kMagic), sizeof(length));
            std::memcpy(&type, input_.data() + sizeof(kMagic) + 4, sizeof(type));
            if (length > kLargestMessage) {
                SystemLog::info("display",
                                "sway sent a message larger than any tree; its socket is no longer read");
                lose();
                return false;
            }
            if (input_.size() < kHeaderSize + length) return true;
            const std::string payload = input_.substr(kHeaderSize, length);
            input_.erase(0, kHeaderSize + length);
            if (type & kEventBit) {
                layoutChanged();
            } else if (type == kGetTree) {
                treeAsked_ = false;
                if (auto views = x11ViewsVisible(payload)) tell(*views);
                if (std::exchange(askAgain_, false)) askForTree();
            }
            if (lost_) return false;
        }
        return true;
    }

    void layoutChanged() {
        askForTree();
        if (secondLookWaiting_) {
            eventSinceSecondLook_ = true;
            return;
        }
        scheduleSecondLook();
    }

    void scheduleSecondLook(std::size_t look = 0) {
        if (!delay_) return;
        secondLookWaiting_ = true;
        eventSinceSecondLook_ = false;
        std::weak_ptr<SwayWindowSight*> self = self_;
        const double after = kLaterLooksSeconds[look] - (look == 0 ? 0 : kLaterLooksSeconds[look - 1]);
        secondLook_ = delay_(after, [self, look] {
            auto source = self.lock();
            if (!source) return;
            SwayWindowSight& s = **source;
            s.secondLookWaiting_ = false;
            s.askForTree();
            if (s.eventSinceSecondLook_)
                s.scheduleSecondLook();
            else if (look + 1 < std::size(kLaterLooksSeconds))
                s.scheduleSecondLook(look + 1);
        });
    }

    void tell(const std::map<std::uint64_t, bool>& views) {
        std::vector<std::uint64_t> ids;
        for (const auto& [id, f] : followed_)
            ids.push_back(id);
        // A listener may end any subscription, its own included.
        for (std::uint64_t id : ids) {
            auto found = followed_.find(id);
            if (found == followed_.end()) continue;
            Followed& f = found->second;
            auto view = views.find(f.window);
            // A view sway does not list (yet, or no longer) is not sway's to hide.
            const bool seen = view == views.end() || view->second;
            if (seen == f.told) continue;
            f.told = seen;
            if (f.onChange) f.onChange(seen);
        }
    }

    void lose() {
        if (lost_) return;
        lost_ = true;
        if (reader_) reader_->setEnabled(false);
        if (writer_) writer_->setEnabled(false);
        secondLook_.reset();
        // Without sway's word every window counts as seen again.
        tell({});
    }

    int socket_;
    Delay delay_;
    std::unique_ptr<QSocketNotifier> reader_;
    std::unique_ptr<QSocketNotifier> writer_;
    std::string input_;
    std::string output_;
    bool lost_ = false;
    bool treeAsked_ = false;
    bool askAgain_ = false;
    bool secondLookWaiting_ = false;
    bool eventSinceSecondLook_ = false;
    Subscription secondLook_;
    std::map<std::uint64_t, Followed> followed_;
    std::uint64_t nextId_ = 1;
    // What a subscription or a waiting look that outlives the source finds gone.
    std::shared_ptr<SwayWindowSight*> self_ = std::make_shared<SwayWindowSight*>(this);
};

}  // namespace

std::optional<bool> swayViewVisible(std::string_view tree, std::uint64_t x11Window) {
    const auto views = x11ViewsVisible(tree);
    if (!views) return std::nullopt;
    auto found = views->find(x11Window);
    if (found == views->end()) return std::nullopt;
    return found->second;
}

std::unique_ptr<WindowSight> makeSwayWindowSight(const std::string& socketPath, Delay delay) {
    sockaddr_un address{};
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) return nullptr;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    // Connected while blocking, which a listening socket answers at once, then read on the loop.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        SystemLog::info("display",
                        "sway's socket does not answer: whether a window is shown is not asked of it");
        return nullptr;
    }
    return std::make_unique<SwayWindowSight>(fd, std::move(delay));
}

}  // namespace quillfen
