#include <gtest/gtest.h>

#include <QDBusMessage>

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/WindowManagerSightLinux.h"
#include "platform/linux/WindowSightLinux.h"
#include "support/CapturedSystemLog.h"
#include "support/ShellWithExtensions.h"

namespace quillfen {
namespace {

using namespace std::chrono_literals;
using test::kShell;
using test::ShellWithExtensions;

TEST(GnomeShellWindowSight, TellsOurWindowUnseenWhileCoveredOnAnotherWorkspaceOrMinimisedAndSeenOnceShown) {
    ShellWithExtensions session;
    session.withXwayland = true;
    if (auto failure = session.start()) GTEST_SKIP() << *failure;
    auto& connection = *session.connection;
    auto ours = session.shell.x11Window("org.example.Rhythm");
    auto other = session.shell.x11Window("org.example.Cover");
    ASSERT_NE(ours.id, 0u);
    {
        // Off, the extension tells nothing, and the application falls back on what else it has.
        test::CapturedSystemLog log;
        EXPECT_EQ(makeGnomeShellWindowSight(*connection), nullptr);
    }
    ASSERT_TRUE(test::enable(connection, gnomeFocusExtension(*session.version)));
    ASSERT_TRUE(session.turnOnTheSwitcher());
    const auto person = [&](const QString& method, const QVariantList& arguments) {
        connection.ask(kShell, QStringLiteral("/org/quillfen/Test/FocusSwitcher"),
                       QStringLiteral("org.quillfen.Test.FocusSwitcher"), method, arguments);
    };
    const QString cover = QStringLiteral("org.example.Cover"), rhythm = QStringLiteral("org.example.Rhythm");

    // Apart, so that neither covers the other until the person says so: as the shell places them,
    // one may hide the other. A window the shell has yet to show would be placed again as it shows
    // it, and its place asked for in vain.
    ASSERT_TRUE(session.place(rhythm, 20, 60, 120, 90)) << "GNOME never showed our window where asked";
    ASSERT_TRUE(session.place(cover, 300, 250, 120, 90)) << "GNOME never showed the cover where asked";

    auto sight = makeGnomeShellWindowSight(*connection);
    ASSERT_NE(sight, nullptr);
    EXPECT_TRUE(sight->tellsCovering());
    std::vector<bool> heard;
    auto following = sight->follow(ours.id, [&](bool seen) { heard.push_back(seen); });
    test::spinFor(500ms);
    EXPECT_EQ(heard, std::vector<bool>{}) << "seen from the start, as it is";

    struct Step {
        QString method;
        QVariantList arguments;
    };
    struct Case {
        const char* what;
        Step hides, shows;
    };
    const Case cases[] = {
        {"a fullscreen window above it", {"Fullscreen", {cover, true}}, {"Fullscreen", {cover, false}}},
        {"another workspace shown", {"ShowWorkspace", {1}}, {"ShowWorkspace", {0}}},
        {"minimised", {"Minimize", {rhythm, true}}, {"Minimize", {rhythm, false}}},
        {"a window moved over it", {"Place", {cover, 10, 50, 300, 200}}, {"Place", {rhythm, 20, 60, 120, 90}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto told = [&](bool seen) {
            return test::spinUntil([&] { return !heard.empty() && heard.back() == seen; }, 2s);
        };
        heard.clear();
        person(c.hides.method, c.hides.arguments);
        EXPECT_TRUE(told(false));
        person(c.shows.method, c.shows.arguments);
        EXPECT_TRUE(told(true));
        EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    }
}

// With the extension off, what GNOME's window manager writes on the X server still says when a
// window is minimised or its workspace not shown: Mutter names no current desktop on the root, but
// marks each window it hides iconic.
TEST(GnomeShellWindowSight, WithoutTheExtensionTheXServerTellsAWindowOnAWorkspaceNotShownOrMinimised) {
    ShellWithExtensions session;
    session.withXwayland = true;
    if (auto failure = session.start()) GTEST_SKIP() << *failure;
    auto& connection = *session.connection;
    auto ours = session.shell.x11Window("org.example.Rhythm");
    ASSERT_NE(ours.id, 0u);
    ASSERT_TRUE(session.turnOnTheSwitcher());
    const auto person = [&](const QString& method, const QVariantList& arguments) {
        connection.ask(kShell, QStringLiteral("/org/quillfen/Test/FocusSwitcher"),
                       QStringLiteral("org.quillfen.Test.FocusSwitcher"), method, arguments);
    };
    const QString rhythm = QStringLiteral("org.example.Rhythm");
    test::ScopedEnv authority("XAUTHORITY", session.shell.xAuthority().empty()
                                                ? std::nullopt
                                                : std::optional(session.shell.xAuthority()));
    // Followed once GNOME shows the window: taking it in, GNOME 48 may mark it iconic for a moment
    // before its first frame, which the sight rightly tells.
    ASSERT_TRUE(test::waitUntil([&] { return session.shell.showsX11Window(ours.id); }))
        << "GNOME never showed the window";
    auto sight = makeX11WindowSight(session.shell.xDisplay());
    ASSERT_NE(sight, nullptr);
    EXPECT_FALSE(sight->tellsCovering()) << "Xwayland cannot tell a covered window";
    std::vector<bool> heard;
    auto following = sight->follow(ours.id, [&](bool seen) { heard.push_back(seen); });
    test::spinFor(500ms);
    EXPECT_EQ(heard, std::vector<bool>{}) << "seen from the start, as it is";

    const auto moveTo = [&](int workspace) {
        return [&, workspace] {
            session.shell
                .run({"/usr/bin/xdotool", "set_desktop_for_window", std::to_string(ours.id),
                      std::to_string(workspace)})
                ->endsWell();
        };
    };
    const auto ask = [&](const QString& method, QVariantList arguments) {
        return [&, method, arguments] { person(method, arguments); };
    };
    const struct {
        const char* what;
        std::function<void()> hides, shows;
    } cases[] = {
        {"moved to another workspace", moveTo(1), moveTo(0)},
        {"another workspace shown", ask("ShowWorkspace", {1}), ask("ShowWorkspace", {0})},
        {"minimised", ask("Minimize", {rhythm, true}), ask("Minimize", {rhythm, false})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto told = [&](bool seen) {
            return test::spinUntil([&] { return !heard.empty() && heard.back() == seen; }, 2s);
        };
        heard.clear();
        c.hides();
        EXPECT_TRUE(told(false));
        c.shows();
        EXPECT_TRUE(told(true));
        EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    }
}

}  // namespace
}  // namespace quillfen
