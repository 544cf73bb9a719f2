#pragma once

#include <QDBusMessage>
#include <QString>
#include <QVariantList>

#include "support/QtTestSupport.h"

namespace quillfen::test {

// KWin's scripting on its bus, as the tests ask it.
inline QDBusMessage kwinScripting(BusConnection& bus, const QString& method,
                                  const QVariantList& arguments = {}) {
    return bus.ask(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                   QStringLiteral("org.kde.kwin.Scripting"), method, arguments);
}

inline bool kwinScriptLoaded(BusConnection& bus, const char* name) {
    const auto reply = kwinScripting(bus, QStringLiteral("isScriptLoaded"), {QString::fromUtf8(name)});
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

// KWin answers its scripting once it has started it, a while after its socket.
inline bool kwinScriptingAnswers(BusConnection& bus) {
    return spinUntil([&] {
        return kwinScripting(bus, QStringLiteral("isScriptLoaded"), {QStringLiteral("none")}).type() ==
               QDBusMessage::ReplyMessage;
    });
}

}  // namespace quillfen::test
