#include <gtest/gtest.h>

#include <QDBusMessage>

#include <functional>
#include <vector>

#include "platform/linux/WindowManagerSightLinux.h"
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

    auto sight = makeGnomeShellWindowSight(*connection);
    ASSERT_NE(sight, nullptr);
    EXPECT_TRUE(sight->tellsCovering());
    std::vector<bool> heard;
    auto following = sight->follow(ours.id, [&](bool seen) { heard.push_back(seen); });
    test::spinFor(500ms);
    EXPECT_EQ(heard, std::vector<bool>{}) << "seen from the start, as it is";

    struct Case {
        const char* what;
        std::function<void()> hides, shows;
    };
    const Case cases[] = {
        {"a fullscreen window above it",
         [&] {
             person(QStringLiteral("Fullscreen"), {cover, true});
         },
         [&] {
             person(QStringLiteral("Fullscreen"), {cover, false});
         }},
        {"another workspace shown", [&] { person(QStringLiteral("ShowWorkspace"), {1}); },
         [&] { person(QStringLiteral("ShowWorkspace"), {0}); }},
        {"minimised",
         [&] {
             person(QStringLiteral("Minimize"), {rhythm, true});
         },
         [&] {
             person(QStringLiteral("Minimize"), {rhythm, false});
         }},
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
