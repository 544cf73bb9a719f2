#pragma once

#include <QDBusArgument>
#include <QDBusMessage>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/ApplicationActivationsLinux.h"
#include "platform/linux/WaylandConnection.h"
#include "support/ChildProcess.h"
#include "support/HeadlessCompositor.h"
#include "support/ManualDelay.h"
#include "support/QtTestSupport.h"
#include "support/ShellExtensions.h"

// Needs QUILLFEN_GNOME_EXTENSIONS (the application's extensions, as built) and
// QUILLFEN_TEST_GNOME_EXTENSIONS (the tests' own) defined by the target that includes it.
namespace quillfen::test {

// Where the shell shows the window of `application` (its frame's x, y, width, height), as the
// tests' switcher says on `shell`'s bus, or nothing while it shows none.
inline QList<int> shownFrame(BusConnection& shell, const QString& application) {
    const auto reply = shell.ask(kShell, QStringLiteral("/org/quillfen/Test/FocusSwitcher"),
                                 QStringLiteral("org.quillfen.Test.FocusSwitcher"),
                                 QStringLiteral("ShownFrame"), {application});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qdbus_cast<QList<int>>(reply.arguments().front());
}

// GNOME Shell, headless, with both forms of the application's extension and the tests' own found
// at its start and none of them on; the tests' client's windows of two applications, which the
// tests' extension brings to the front. With Xwayland where `withXwayland` is set before the start.
struct ShellWithExtensions {
    TestHome home;
    bool withXwayland = false;
    HeadlessCompositor shell{HeadlessCompositor::Kind::gnomeShell};
    std::optional<BusConnection> connection;
    std::unique_ptr<ChildProcess> editor, browser;
    ScopedEnv noDisplay{"DISPLAY", std::nullopt};
    ManualDelay delay;
    std::optional<int> version;
    const QString applications[2] = {QStringLiteral("org.example.Editor"),
                                     QStringLiteral("org.example.Browser")};

    // Why it could not start, or nothing.
    std::optional<std::string> start() {
        for (const std::filesystem::path& folder : {std::filesystem::path(QUILLFEN_GNOME_EXTENSIONS),
                                                    std::filesystem::path(QUILLFEN_TEST_GNOME_EXTENSIONS)})
            for (const auto& extension : std::filesystem::directory_iterator(folder))
                shell.addShellExtension(extension.path());
        if (withXwayland) shell.withXwayland();
        if (auto failure = shell.start()) return failure;
        connection.emplace(shell.bus());
        if (!spinUntil([&] {
                return extensions(*connection, QStringLiteral("ListExtensions")).type() ==
                       QDBusMessage::ReplyMessage;
            }))
            return "the shell never listed its extensions";
        editor = shell.window("org.example.Editor");
        browser = shell.window("org.example.Browser");
        version = gnomeShellMajorVersion(**connection);
        if (!version) return "the shell never said its version";
        return std::nullopt;
    }

    std::unique_ptr<ApplicationActivations> choose() {
        return makeApplicationActivations(
            ApplicationActivationsParts{SessionType::wayland,
                                        WaylandConnection::open(shell.socketPath().string(), delay, 5),
                                        **connection,
                                        {}});
    }

    // The tests' switcher: the shell runs the form made for it, and leaves the other out of date.
    bool turnOnTheSwitcher() {
        return enable(*connection, "focus-switcher@tests.quillfen.org") &&
               enable(*connection, "focus-switcher-43@tests.quillfen.org");
    }
    // The person brings a window to the front; the shell tells once it is there.
    void focus(const QString& application) {
        connection->ask(kShell, QStringLiteral("/org/quillfen/Test/FocusSwitcher"),
                        QStringLiteral("org.quillfen.Test.FocusSwitcher"), QStringLiteral("Focus"),
                        {application});
    }
    QList<int> shownFrame(const QString& application) { return test::shownFrame(*connection, application); }
    // The person gives the window of `application` that frame, once the shell shows the window: it
    // places a window where it sees fit as it first shows it, over what was asked before. Says
    // whether the shell shows it there.
    bool place(const QString& application, int x, int y, int width, int height) {
        if (!spinUntil([&] { return !shownFrame(application).isEmpty(); })) return false;
        connection->ask(kShell, QStringLiteral("/org/quillfen/Test/FocusSwitcher"),
                        QStringLiteral("org.quillfen.Test.FocusSwitcher"), QStringLiteral("Place"),
                        {application, x, y, width, height});
        return spinUntil([&] { return shownFrame(application) == QList<int>{x, y, width, height}; });
    }
    QString focused() {
        return connection
            ->ask(kShell, QString::fromUtf8(kGnomeFocusPath), QString::fromUtf8(kGnomeFocusInterface),
                  QStringLiteral("FocusedApplication"))
            .arguments()
            .value(0)
            .toString();
    }
    // Both windows have been in front, so the focus the shell gives a new window is behind us.
    bool bothWindowsShown() {
        for (const QString& application : applications) {
            if (!spinUntil([&] {
                    focus(application);
                    return spinUntil([&] { return focused() == application; },
                                     std::chrono::milliseconds(200));
                }))
                return false;
        }
        return true;
    }
    // The switches `activations` counts of twenty the person makes.
    int countOfTwentySwitches(ApplicationActivations& activations) {
        int count = 0;
        auto subscription = activations.subscribe([&] { ++count; });
        for (int i = 0; i < 20; ++i) {
            focus(applications[i % 2]);
            if (!spinUntil([&] { return count > i; })) return count;
        }
        spinFor(std::chrono::milliseconds(100));
        return count;
    }
};

}  // namespace quillfen::test
