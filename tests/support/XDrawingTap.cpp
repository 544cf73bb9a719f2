/*
 * Runs a relay thread that listens on an abstract X socket of a free display number and, for each
 * program that connects, opens a connection to the real display and copies bytes and passed
 * descriptors both ways unchanged. As the bytes go through, readRequests splits the client's
 * stream into whole requests and hands their major and minor numbers to XDrawingRequests::draws,
 * counting each one that draws. readReplies splits the server's stream only to learn which major
 * number each queried extension got, which draws needs for extension requests. Both parsers share
 * a Connection, whose sequence counter ties QueryExtension requests to their replies. The
 * constructor sets up the listener and wake pipe before starting the thread, and the destructor
 * stops the thread through the pipe.
 */
#include "support/XDrawingTap.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "support/XDrawingRequests.h"

namespace quillfen::test {

namespace {

namespace fs = std::filesystem;

// Core major number of QueryExtension, the one request whose body is parsed here.
constexpr std::uint8_t kQueryExtension = 98;

// Rounds up to a multiple of 4, as X pads every field: 5 gives 8, and 8 stays 8.
std::size_t padded(std::size_t n) {
    return (n + 3) & ~std::size_t(3);
}

// An X server's socket of display number `n`: its abstract name, which the X libraries try first
// on Linux, or its file.
sockaddr_un xSocket(int n, bool abstract) {
    // Zeroed, so sun_path ends in a NUL; for the abstract form its first byte stays 0.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    std::memcpy(address.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
    return address;
}

// For the abstract form the length counts the leading NUL and the name but no trailing NUL, since
// the kernel takes every byte given as part of the name.
socklen_t lengthOf(const sockaddr_un& address, bool abstract) {
    const std::size_t path = std::strlen(address.sun_path + (abstract ? 1 : 0)) + (abstract ? 1 : 0);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path);
}

int connectTo(int n, std::optional<uid_t> asUser) {
    // The server learns who connects from the effective user at the connect. The raw call changes
    // it for this thread alone (the C library's would change it for the whole test), and root's is
    // taken back after.
    const bool become = asUser && ::geteuid() == 0 && *asUser != 0;
    if (become) ::syscall(SYS_setresuid, -1, *asUser, -1);
    int connected = -1;
    // Tries the abstract name first and the socket file next, closing each socket that fails; -1
    // when neither connects.
    for (bool abstract : {true, false}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto address = xSocket(n, abstract);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), lengthOf(address, abstract)) == 0) {
            connected = fd;
            break;
        }
        ::close(fd);
    }
    if (become) ::syscall(SYS_setresuid, -1, 0, -1);
    return connected;
}

// Loops because a stream send may take only part; MSG_NOSIGNAL turns a closed peer into an error
// instead of SIGPIPE. A return of 0 counts as failure.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The X server hands a program file descriptors beside its bytes (a shared memory segment it made),
// and takes them from it: they go on with the first of the bytes they came with.
constexpr std::size_t kMostDescriptors = 16;

// MSG_DONTWAIT keeps the relay thread from blocking when poll woke without data. Returns 0 at end
// of stream. Received descriptors are appended, and the caller must close them.
ssize_t receive(int fd, char* data, std::size_t size, std::vector<int>& descriptors) {
    iovec io{data, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostDescriptors)];
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    const ssize_t n = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n <= 0) return n;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const auto* fds = reinterpret_cast<const int*>(CMSG_DATA(c));
        descriptors.insert(descriptors.end(), fds, fds + count);
    }
    return n;
}

// The descriptors ride with the first sendmsg only, and whatever the kernel did not take then goes
// through writeAll, so each descriptor is passed once. At most kMostDescriptors are sent.
bool sendWith(int fd, const char* data, std::size_t size, const std::vector<int>& descriptors) {
    iovec io{const_cast<char*>(data), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostDescriptors)];
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    const std::size_t count = std::min(descriptors.size(), kMostDescriptors);
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(c), descriptors.data(), sizeof(int) * count);
    ssize_t n;
    do {
        n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    return n == static_cast<ssize_t>(size) || writeAll(fd, data + n, size - static_cast<std::size_t>(n));
}

// One program's connection, and where the reading of each direction stands.
struct Connection {
    // Both descriptors are owned by run(), which closes them when the connection ends.
    int client = -1;
    int server = -1;
    bool bigEndian = false;
    // Bytes not yet read as a whole request or reply, and bytes of one to pass over unread.
    std::string fromClient, fromServer;
    // Bytes still to drop before the next message starts; a request may be dropped while only part
    // of it has arrived.
    std::size_t skipClient = 0, skipServer = 0;
    bool clientSetUp = false, serverSetUp = false;
    // 16 bits wide and wrapping like the server's own numbering, so it matches the sequence field
    // of replies.
    std::uint16_t sequence = 0;
    // The extensions asked for by request number, until the server answers.
    std::map<std::uint16_t, std::string> asked;

    // Reads a 1 to 4 byte unsigned integer at `at` in the client's byte order: bytes 01 02 read as
    // 2 bytes give 0x0201 little-endian and 0x0102 big-endian.
    std::uint32_t card(const std::string& b, std::size_t at, int bytes) const {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const auto byte = static_cast<std::uint8_t>(b[at + (bigEndian ? i : bytes - 1 - i)]);
            v = (v << 8) | byte;
        }
        return v;
    }
};

// Reads the requests a program sent so far, telling `heard` of each request's major and minor
// numbers, and notes each extension it asks about.
template <typename Heard>
void readRequests(Connection& c, Heard heard) {
    std::string& b = c.fromClient;
    for (;;) {
        if (c.skipClient > 0) {
            const std::size_t n = std::min(c.skipClient, b.size());
            b.erase(0, n);
            c.skipClient -= n;
            if (c.skipClient > 0) return;
        }
        if (!c.clientSetUp) {
            if (b.size() < 12) return;
            // The setup's first byte fixes the byte order for both directions.
            c.bigEndian = b[0] == 'B';
            // The setup's 12-byte header is followed by the padded authorization name and data:
            // lengths 18 and 16 give 12 + 20 + 16 = 48 bytes to skip.
            c.skipClient = 12 + padded(c.card(b, 6, 2)) + padded(c.card(b, 8, 2));
            c.clientSetUp = true;
            continue;
        }
        if (b.size() < 4) return;
        // The length field counts 4-byte units and includes the header.
        std::size_t length = std::size_t(c.card(b, 2, 2)) * 4;
        if (length == 0) {
            // BIG-REQUESTS: the length follows in 32 bits.
            if (b.size() < 8) return;
            // Kept at least 8 so a zero extended length still moves past the header instead of
            // looping.
            length = std::max<std::size_t>(std::size_t(c.card(b, 4, 4)) * 4, 8);
        }
        const auto major = static_cast<std::uint8_t>(b[0]);
        // Only QueryExtension waits for its whole body, as its name is needed; any other request
        // is counted at once and skipped as its bytes arrive.
        if (major == kQueryExtension && b.size() < length) return;
        // Every request takes one sequence number, whether or not it gets a reply.
        ++c.sequence;
        if (major == kQueryExtension && length >= 8) {
            // Name length sits at bytes 4 and 5, clamped so it never reads past the request.
            const std::size_t name = std::min<std::size_t>(c.card(b, 4, 2), length - 8);
            c.asked[c.sequence] = b.substr(8, name);
        }
        heard(major, static_cast<std::uint8_t>(b[1]));
        c.skipClient = length;
    }
}

// Reads what the server sent so far, and learns from its answers where each extension asked
// about is.
void readReplies(Connection& c, std::map<std::string, int>& extensions) {
    std::string& b = c.fromServer;
    for (;;) {
        if (c.skipServer > 0) {
            const std::size_t n = std::min(c.skipServer, b.size());
            b.erase(0, n);
            c.skipServer -= n;
            if (c.skipServer > 0) return;
        }
        if (!c.serverSetUp) {
            if (b.size() < 8) return;
            // Every setup answer has an 8-byte header and its remaining length, in 4-byte units,
            // at bytes 6 and 7.
            c.skipServer = 8 + std::size_t(c.card(b, 6, 2)) * 4;
            c.serverSetUp = true;
            continue;
        }
        if (b.size() < 32) return;
        const auto type = static_cast<std::uint8_t>(b[0]);
        // Errors and ordinary events are exactly 32 bytes; only replies and generic events say
        // they are longer.
        std::size_t length = 32;
        if (type == 1) {
            length += std::size_t(c.card(b, 4, 4)) * 4;
            auto asked = c.asked.find(static_cast<std::uint16_t>(c.card(b, 2, 2)));
            if (asked != c.asked.end()) {
                // Byte 8 says whether the extension is there and byte 9 holds its major number.
                // The entry is dropped either way, so each request matches at most one reply.
                if (b[8] != 0) extensions[asked->second] = static_cast<std::uint8_t>(b[9]);
                c.asked.erase(asked);
            }
        } else if ((type & 0x7f) == 35) {
            // A generic event carries more than its 32 bytes.
            length += std::size_t(c.card(b, 4, 4)) * 4;
        }
        c.skipServer = length;
    }
}

}  // namespace

// On any failure the object has no thread and display() stays empty.
XDrawingTap::XDrawingTap(const std::string& display, std::optional<uid_t> serverUser)
    : serverUser_(serverUser) {
    // ":3" or ":3.0"; nothing else is a local display.
    const std::string number = display.substr(display.find(':') + 1);
    if (display.find(':') == std::string::npos || number.empty() || number[0] < '0' || number[0] > '9')
        return;
    upstream_ = std::atoi(number.c_str());
    // Numbers from 64 up, skipping any whose socket file or lock file exists; only the abstract
    // name is bound, so nothing is left in the filesystem.
    for (int n = 64; n < 1000 && listener_ < 0; ++n) {
        if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
            fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            continue;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto address = xSocket(n, true);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), lengthOf(address, true)) == 0 &&
            ::listen(fd, 16) == 0) {
            listener_ = fd;
            name_ = ":" + std::to_string(n);
        } else {
            ::close(fd);
        }
    }
    // The thread starts last, as run() reads listener_, wake_ and upstream_ without locking.
    if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { run(); });
}

// One byte in the wake pipe makes poll return with fds[0] ready, which ends run(); without it join
// would wait forever.
XDrawingTap::~XDrawingTap() {
    if (thread_.joinable()) {
        const char stop = 's';
        (void)!::write(wake_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0) ::close(fd);
}

void XDrawingTap::run() {
    std::vector<std::unique_ptr<Connection>> connections;
    XDrawingRequests drawing;
    for (;;) {
        // Rebuilt each round: entry 0 is the wake pipe, entry 1 the listener, then each
        // connection's client and server at 2 + 2i and 3 + 2i.
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& c : connections) {
            fds.push_back({c->client, POLLIN, 0});
            fds.push_back({c->server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0) break;
        // Only the connections polled have answers this time round.
        const std::size_t polled = connections.size();
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // Each program gets its own server connection; if that fails, the program's connection
            // is closed at once.
            const int server = client >= 0 ? connectTo(upstream_, serverUser_) : -1;
            if (server >= 0) {
                auto c = std::make_unique<Connection>();
                c->client = client;
                c->server = server;
                connections.push_back(std::move(c));
            } else if (client >= 0) {
                ::close(client);
            }
        }
        // Ended connections are only collected here, so the loop keeps valid indexes, and they are
        // removed after it.
        std::vector<Connection*> ended;
        for (std::size_t i = 0; i < polled; ++i) {
            Connection& c = *connections[i];
            for (bool fromClient : {true, false}) {
                const short events = fds[2 + 2 * i + (fromClient ? 0 : 1)].revents;
                if (events == 0) continue;
                char chunk[65536];
                std::vector<int> descriptors;
                const ssize_t n =
                    receive(fromClient ? c.client : c.server, chunk, sizeof(chunk), descriptors);
                // Nothing to read despite the wake; the connection stays.
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                const int to = fromClient ? c.server : c.client;
                const auto size = static_cast<std::size_t>(std::max<ssize_t>(n, 0));
                // End of stream, an error or a failed forward all end the connection, and the
                // break skips its other direction.
                const bool passed = n > 0 && (descriptors.empty() ? writeAll(to, chunk, size)
                                                                  : sendWith(to, chunk, size, descriptors));
                // The forwarded copies belong to the receiver now, so the relay closes its own.
                for (int fd : descriptors)
                    ::close(fd);
                if (!passed) {
                    ended.push_back(&c);
                    break;
                }
                (fromClient ? c.fromClient : c.fromServer).append(chunk, static_cast<std::size_t>(n));
                if (fromClient) {
                    readRequests(c, [&](std::uint8_t major, std::uint8_t minor) {
                        if (drawing.draws(major, minor)) counted();
                    });
                } else {
                    readReplies(c, drawing.extensions);
                }
            }
        }
        // Closes both ends of each ended connection, so the program and the server both see it
        // end.
        std::erase_if(connections, [&](const auto& c) {
            if (std::find(ended.begin(), ended.end(), c.get()) == ended.end()) return false;
            ::close(c->client);
            ::close(c->server);
            return true;
        });
    }
    // Reached after a stop or a poll failure; connections still open are closed here.
    for (const auto& c : connections) {
        ::close(c->client);
        ::close(c->server);
    }
}

}  // namespace quillfen::test
