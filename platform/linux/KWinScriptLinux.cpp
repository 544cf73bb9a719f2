#include "platform/linux/KWinScript.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QDBusConnectionInterface>

#include "Support/PathWalk.h"

namespace quillfen {

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");
const QString kScriptingPath = QStringLiteral("/Scripting");
const QString kScripting = QStringLiteral("org.kde.kwin.Scripting");
// KWin answers at once when it is well, and later while it is still starting at login or the
// machine is busy: a second was seen to pass before it took a script.
constexpr int kCallTimeoutMs = 5000;

}  // namespace

class KWinScript::InMemory {
public:
    InMemory(const QString& name, const QString& text)
        : fd_(::memfd_create((name + QStringLiteral(".js")).toUtf8().constData(), MFD_CLOEXEC)) {
        if (fd_ >= 0 && !PathWalk::writeAll(fd_, text.toStdString())) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~InMemory() {
        if (fd_ >= 0) ::close(fd_);
    }
    InMemory(const InMemory&) = delete;
    InMemory& operator=(const InMemory&) = delete;

    // Where another process of this user reads it; empty when it could not be made.
    QString path() const {
        if (fd_ < 0) return {};
        return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd_);
    }

private:
    int fd_;
};

KWinScript::KWinScript(QDBusConnection bus, QString name) : bus_(std::move(bus)), name_(std::move(name)) {}

KWinScript::~KWinScript() = default;

QString KWinScript::callingBack(const char* text, const char* path, const char* interface) const {
    return QString::fromUtf8(text)
        .replace(QStringLiteral("@SERVICE@"), bus_.baseService())
        .replace(QStringLiteral("@PATH@"), QString::fromUtf8(path))
        .replace(QStringLiteral("@INTERFACE@"), QString::fromUtf8(interface));
}

bool KWinScript::load(const QString& text, QString* why) {
    unload();
    // The file stays open for as long as KWin may read it, which it does at the start below.
    file_ = std::make_unique<InMemory>(name_, text);
    const QString path = file_->path();
    if (path.isEmpty()) {
        *why = QStringLiteral("the script could not be made in memory");
        return false;
    }
    kwin_ = bus_.interface()->serviceOwner(kKWin).value();
    call(QStringLiteral("unloadScript"), {name_});
    const QDBusMessage reply = call(QStringLiteral("loadScript"), {path, name_});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        reply.arguments().front().toInt() < 0) {
        *why = reply.errorMessage();
        return false;
    }
    call(QStringLiteral("start"), {});
    loaded_ = true;
    return true;
}

void KWinScript::unload() {
    if (loaded_) call(QStringLiteral("unloadScript"), {name_});
    loaded_ = false;
}

bool KWinScript::fromKWin(const QDBusMessage& message) const {
    return !kwin_.isEmpty() && message.service() == kwin_;
}

QDBusMessage KWinScript::call(const QString& method, const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(kKWin, kScriptingPath, kScripting, method);
    message.setArguments(arguments);
    return bus_.call(message, QDBus::Block, kCallTimeoutMs);
}

}  // namespace quillfen
