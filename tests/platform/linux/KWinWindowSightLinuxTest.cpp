/*
 * Checks, against a headless KWin with Xwayland, that the KWin window sight reports a followed X11
 * window as unseen while it is hidden and as seen once it is shown again, and that its KWin script
 * is loaded only while a window is followed. Person stands in for the user. Each of its actions is
 * a short JavaScript file written into its own temporary folder and run through KWin's scripting
 * over D-Bus. It switches desktops through KWin's VirtualDesktopManager. The test sets the two
 * windows apart, then starts following. It sends a forged Seen call and a stale one, which must be
 * ignored. Each case then hides and shows the window and expects exactly false, then true.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

#include <functional>
#include <vector>

#include "platform/linux/WindowManagerSightLinux.h"
#include "support/ChildProcess.h"
#include "support/HeadlessCompositor.h"
#include "support/KWinScripting.h"
#include "support/QtTestSupport.h"

namespace quillfen {
namespace {

using test::BusConnection;
using namespace std::chrono_literals;

// Used as the property interface for Properties Get and Set, and as the interface that carries
// createDesktop.
const QString kDesktops = QStringLiteral("org.kde.KWin.VirtualDesktopManager");

// True while KWin has the sight's script loaded under kKWinSightScriptName.
bool sightScriptLoaded(BusConnection& bus) {
    return test::kwinScriptLoaded(bus, kKWinSightScriptName);
}

// The person, played by scripts of the test's own, each run once: `of(name)` gives the windows of
// that X11 class. KWin 5 calls a window a client, and lowers the class.
class Person {
public:
    // Holds only a reference, so the connection must outlive the Person.
    explicit Person(BusConnection& bus) : bus_(bus) {}

    // The body is appended after a prelude that defines of() and activate(), so every action can
    // use both.
    void does(const std::string& body) {
        // The counter gives each script a name of its own: the third action is person3, in
        // person3.js.
        const std::string name = "person" + std::to_string(++scripts_);
        const auto file = folder_.path() / (name + ".js");
        test::writeFile(file, R"js(
const six = workspace.activeWindow !== undefined;
function of(name) {
    return (six ? workspace.windowList() : workspace.clientList())
        .filter(w => String(w.resourceClass).toLowerCase() === name.toLowerCase());
}
function activate(w) { if (six) workspace.activeWindow = w; else workspace.activeClient = w; }
)js" + body);
        // The script is loaded under that name, and then start is called so that KWin runs it.
        test::kwinScripting(bus_, QStringLiteral("loadScript"),
                            {QString::fromStdString(file.string()), QString::fromStdString(name)});
        test::kwinScripting(bus_, QStringLiteral("start"));
    }

    // Shows the desktop at `index` (from 0), made where there is none, through KWin's own D-Bus.
    void showsDesktop(int index) {
        // The desktops property comes back as a variant that wraps a D-Bus array of (position, id,
        // name) structures. Only the ids are kept, in the order KWin lists them.
        auto desktops = [&] {
            const auto reply =
                bus_.ask(QStringLiteral("org.kde.KWin"), QStringLiteral("/VirtualDesktopManager"),
                         QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                         {kDesktops, QStringLiteral("desktops")});
            QStringList ids;
            const auto list =
                reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
            list.beginArray();
            while (!list.atEnd()) {
                int position = 0;
                QString id, name;
                list.beginStructure();
                list >> position >> id >> name;
                list.endStructure();
                ids << id;
            }
            list.endArray();
            return ids;
        };
        // Creates a desktop only when the list is too short. For example, showsDesktop(1) with a
        // single desktop creates "Desktop 2" at position 1 and then waits until the list has two
        // entries.
        if (desktops().size() <= index) {
            bus_.ask(QStringLiteral("org.kde.KWin"), QStringLiteral("/VirtualDesktopManager"), kDesktops,
                     QStringLiteral("createDesktop"),
                     {uint(index), QStringLiteral("Desktop %1").arg(index + 1)});
            // Because this function returns void, a failure here ends showsDesktop and records a
            // fatal failure. It does not end the test.
            ASSERT_TRUE(test::spinUntil([&] { return desktops().size() > index; }));
        }
        // The list is read again so that the id of a desktop created just above is included.
        bus_.ask(
            QStringLiteral("org.kde.KWin"), QStringLiteral("/VirtualDesktopManager"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
            {kDesktops, QStringLiteral("current"), QVariant::fromValue(QDBusVariant(desktops().at(index)))});
    }

private:
    BusConnection& bus_;
    // Holds the action scripts for the Person's lifetime.
    test::TempDir folder_;
    int scripts_ = 0;
};

TEST(KWinWindowSight, TellsOurWindowUnseenWhileCoveredOnAnotherDesktopOrMinimisedAndSeenOnceShown) {
    test::TestHome home;
    test::HeadlessCompositor kwin(test::HeadlessCompositor::Kind::kwin);
    // The followed windows are X11 windows, named by their X ids, so Xwayland must run.
    kwin.withXwayland();
    if (auto failure = kwin.start()) GTEST_SKIP() << *failure;
    BusConnection connection(kwin.bus());
    ASSERT_TRUE(test::kwinScriptingAnswers(connection));
    auto ours = kwin.x11Window("org.example.Rhythm");
    auto other = kwin.x11Window("org.example.Cover");
    // An id of zero would leave nothing to follow.
    ASSERT_NE(ours.id, 0u);
    Person person(connection);
    // Placed once KWin has taken them in: until then the person's script finds no window of theirs,
    // and KWin places them itself.
    for (const auto id : {ours.id, other.id})
        ASSERT_TRUE(test::waitUntil([&] { return kwin.showsX11Window(id); })) << "KWin never showed a window";
    // Apart, so that neither covers the other until the person says so.
    person.does(R"js(
of("org.example.Rhythm").forEach(w => w.frameGeometry = {x: 40, y: 40, width: 120, height: 90});
of("org.example.Cover").forEach(w => w.frameGeometry = {x: 400, y: 300, width: 120, height: 90});
)js");

    // The sight gets the same connection that the Person and the checks use.
    auto sight = makeKWinWindowSight(*connection);
    ASSERT_NE(sight, nullptr);
    EXPECT_TRUE(sight->tellsCovering());
    // KWin runs the script only while a window is followed.
    EXPECT_FALSE(sightScriptLoaded(connection));
    // Each callback value, in the order it arrives.
    std::vector<bool> heard;
    // The script stays loaded for as long as `following` lives.
    auto following = sight->follow(ours.id, [&](bool seen) { heard.push_back(seen); });
    EXPECT_TRUE(sightScriptLoaded(connection));
    // Another program on the bus that calls the object tells nothing.
    BusConnection forger(kwin.bus());
    auto forged =
        QDBusMessage::createMethodCall(connection->baseService(), QString::fromUtf8(kKWinSightPath),
                                       QString::fromUtf8(kKWinSightInterface), QStringLiteral("Seen"));
    // Sent over a connection of its own, so the call comes from a sender other than KWin.
    forged.setArguments({QString::number(ours.id), false, QStringLiteral("9007199254740991")});
    forger->send(forged);
    // Nor does a word KWin passes on late from a script before the one now running.
    person.does("callDBus(\"" + connection->baseService().toStdString() + "\", \"" + kKWinSightPath +
                "\", \"" + kKWinSightInterface + "\", \"Seen\", \"" + std::to_string(ours.id) +
                "\", false, \"1\");");
    // Half hidden is seen.
    person.does(R"js(of("org.example.Cover").forEach(w => { activate(w);
        w.frameGeometry = {x: 100, y: 20, width: 300, height: 200}; });)js");
    // Gives any late or forged call time to arrive before checking that nothing was reported.
    test::spinFor(500ms);
    EXPECT_EQ(heard, std::vector<bool>{}) << "seen from the start, as it is";

    // A way to hide our window and a way to show it again. Each case leaves it shown for the next
    // one.
    struct Case {
        const char* what;
        std::function<void()> hides, shows;
    };
    const Case cases[] = {
        {"a fullscreen window above it",
         [&] {
             person.does(
                 R"js(of("org.example.Cover").forEach(w => { w.fullScreen = true; activate(w); });)js");
         },
         [&] { person.does(R"js(of("org.example.Cover").forEach(w => { w.fullScreen = false; });)js"); }},
        {"another desktop shown", [&] { person.showsDesktop(1); }, [&] { person.showsDesktop(0); }},
        {"minimised",
         [&] { person.does(R"js(of("org.example.Rhythm").forEach(w => { w.minimized = true; });)js"); },
         [&] {
             person.does(
                 R"js(of("org.example.Rhythm").forEach(w => { w.minimized = false; activate(w); });)js");
         }},
        {"a window moved over it",
         [&] {
             person.does(R"js(of("org.example.Cover").forEach(w => { activate(w);
             w.frameGeometry = {x: 20, y: 20, width: 300, height: 200}; });)js");
         },
         [&] { person.does(R"js(of("org.example.Rhythm").forEach(w => activate(w));)js"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Waits up to 2 s for the latest report to equal `seen`.
        const auto told = [&](bool seen) {
            return test::spinUntil([&] { return !heard.empty() && heard.back() == seen; }, 2s);
        };
        // Cleared so that each case's reports are judged alone.
        heard.clear();
        c.hides();
        EXPECT_TRUE(told(false));
        c.shows();
        EXPECT_TRUE(told(true));
        // Exactly one report each way: a repeated or extra value fails the case.
        EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    }

    // Ending the follow must unload the script.
    following.reset();
    EXPECT_FALSE(sightScriptLoaded(connection));
}

}  // namespace
}  // namespace quillfen
