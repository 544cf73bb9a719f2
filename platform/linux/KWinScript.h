#pragma once

#include <memory>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace quillfen {

// A script of ours that KWin runs under a name of its own, and calls this process back with on
// the session bus. KWin reads a script only from a file, and nothing of ours is written to disk
// for it: the file lives in memory, and KWin, run as the same user, reads it through this
// process's descriptor.
class KWinScript {
public:
    KWinScript(QDBusConnection bus, QString name);
    ~KWinScript();
    KWinScript(const KWinScript&) = delete;
    KWinScript& operator=(const KWinScript&) = delete;

    // The script's text with the object it calls back filled in: @SERVICE@ (this connection's
    // name), @PATH@ and @INTERFACE@.
    QString callingBack(const char* text, const char* path, const char* interface) const;

    // Has KWin run `text` in place of whatever ran under the name before (a copy that ended
    // without its quit leaves its script loaded); false, with KWin's words in `why`, when it would
    // not.
    bool load(const QString& text, QString* why);
    void unload();
    bool loaded() const { return loaded_; }

    // Only KWin tells what its script sees: another program on the bus that calls the object
    // counts nothing.
    bool fromKWin(const QDBusMessage& message) const;

private:
    class InMemory;

    QDBusMessage call(const QString& method, const QVariantList& arguments);

    QDBusConnection bus_;
    QString name_;
    std::unique_ptr<InMemory> file_;
    QString kwin_;
    bool loaded_ = false;
};

}  // namespace quillfen
