/*
 * Checks the desktop appearance that makePortalAppearance builds on a mocked settings portal on a
 * private bus. PortalScene resets the mock to a template's parameters, builds a fresh appearance
 * and settles, so each reading comes after every initial answer has arrived; change sets one key
 * and settles again. The tests read reduceMotion, textScale and highContrast and count subscriber
 * notifications. They also start and stop a mocked GNOME Shell, and point the appearance at a
 * kdeglobals file that answers for KDE's animation factor and font in the portal's place.
 */
#include "platform/linux/DesktopAppearanceLinux.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDBusVariant>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "support/CapturedSystemLog.h"
#include "support/ChildProcess.h"
#include "support/QtTestSupport.h"
#include "support/TestEnvironment.h"

namespace quillfen {
namespace {

using test::BusConnection;
using test::DbusMock;
using test::PrivateBus;

const QString kPortalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
// The mock's own control interface, used for Reset, Set and UpdateProperties rather than any
// portal method.
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// A settings portal on a bus of its own, and the application's appearance reading it.
struct PortalScene {
    // Members are built in declaration order, so the bus exists before the mock and connection
    // that use it; appearance, declared last, is destroyed first, while the connection it was made
    // from is still alive.
    PrivateBus bus;
    DbusMock portal{bus, "settings_portal"};
    BusConnection connection{bus};
    test::CapturedSystemLog log;
    std::unique_ptr<DesktopAppearance> appearance;

    // Waits for the mock to own the portal's name, so the first Reset is not sent before it can
    // answer.
    PortalScene() { EXPECT_TRUE(connection.waitForName(kPortalName)); }

    // The portal holds `parameters` (as its template takes them), and a fresh appearance has
    // had every answer it asked for.
    void readAfresh(const char* parameters,
                    const std::optional<std::filesystem::path>& kdeGlobals = std::nullopt) {
        // Reset returns the mock to the given template parameters, dropping any value an earlier
        // change had set.
        connection.call(kPortalName, kPortalPath, kMockInterface, QStringLiteral("Reset"),
                        {QString::fromUtf8(parameters)});
        // Cleared before the new appearance exists, so portalLines counts only what this reading
        // logs.
        log.lines.clear();
        appearance.reset();
        appearance = makePortalAppearance(*connection, kdeGlobals);
        settle();
    }
    // The portal answers in order: once it has answered this, it has answered everything asked
    // before, and a few rounds of events hand the answers over.
    void settle() {
        connection.call(kPortalName, kPortalPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                        QStringLiteral("Introspect"));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The value is wrapped in a QDBusVariant so it travels with its own D-Bus type: 0.0 as a
    // double, 0u as an unsigned 32-bit integer, a QString as a string; the type checks in the
    // tests depend on this.
    void change(const char* ns, const char* key, const QVariant& value) {
        connection.call(
            kPortalName, kPortalPath, kMockInterface, QStringLiteral("Set"),
            {QString::fromLatin1(ns), QString::fromLatin1(key), QVariant::fromValue(QDBusVariant(value))});
        settle();
    }
    // Counts log lines that start with the portal prefix; rfind from position 0 is a starts-with
    // test.
    int portalLines() const {
        int n = 0;
        for (const auto& line : log.lines)
            n += line.rfind("appearance: the settings portal", 0) == 0;
        return n;
    }
};

// Any one key asking reduces motion. A value of an unexpected D-Bus type, or text that is no
// number, counts as no answer. KDE's factor asks only at 0, whether read from a double or from
// numeric text.
TEST(DesktopAppearanceLinux, ReducesMotionWhenAnyDesktopsSettingAsksForIt) {
    const struct {
        const char* name;
        const char* parameters;
        bool reduce;
    } cases[] = {
        {"GNOME's animations off",
         R"({"settings": [["org.gnome.desktop.interface", "enable-animations", "b", false]]})", true},
        {"GNOME's animations on",
         R"({"settings": [["org.gnome.desktop.interface", "enable-animations", "b", true]]})", false},
        {"KDE's animations instant",
         R"({"settings": [["org.kde.kdeglobals.KDE", "AnimationDurationFactor", "d", 0.0]]})", true},
        {"KDE's animations at their speed",
         R"({"settings": [["org.kde.kdeglobals.KDE", "AnimationDurationFactor", "d", 1.0]]})", false},
        {"KDE's instant as kdeglobals' text",
         R"({"settings": [["org.kde.kdeglobals.KDE", "AnimationDurationFactor", "s", "0"]]})", true},
        {"the portal's reduced motion",
         R"({"settings": [["org.freedesktop.appearance", "reduced-motion", "u", 1]]})", true},
        {"the portal's no preference",
         R"({"settings": [["org.freedesktop.appearance", "reduced-motion", "u", 0]]})", false},
        {"an older portal's nested answer",
         R"({"settings": [["org.gnome.desktop.interface", "enable-animations", "b", false]], "nested": true})",
         true},
        {"one of three asking",
         R"({"settings": [["org.gnome.desktop.interface", "enable-animations", "b", true],
                          ["org.kde.kdeglobals.KDE", "AnimationDurationFactor", "d", 0.0],
                          ["org.freedesktop.appearance", "reduced-motion", "u", 0]]})",
         true},
        {"values of other types",
         R"({"settings": [["org.gnome.desktop.interface", "enable-animations", "s", "false"],
                          ["org.kde.kdeglobals.KDE", "AnimationDurationFactor", "b", false],
                          ["org.freedesktop.appearance", "reduced-motion", "i", 1]]})",
         false},
        {"text that is no number",
         R"({"settings": [["org.kde.kdeglobals.KDE", "AnimationDurationFactor", "s", "instant"]]})", false},
        {"a whole number for KDE's factor",
         R"({"settings": [["org.kde.kdeglobals.KDE", "AnimationDurationFactor", "u", 0]]})", false},
        {"keys the portal does not know", R"({})", false},
    };
    // One scene serves every case; readAfresh resets the mock and replaces the appearance, so no
    // case carries over into the next.
    PortalScene scene;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene.readAfresh(c.parameters);
        EXPECT_EQ(scene.appearance->reduceMotion(), c.reduce);
        // Each case leaves some key unknown: the first such answer is logged, and no other.
        EXPECT_EQ(scene.portalLines(), 1);
    }
}

// The subscriber hears only when reduceMotion's combined answer turns, and a value of the wrong
// type keeps the key's last answer. Trace: KDE's factor 0.0 makes it true (1); 'slow' leaves 0.0;
// reduced-motion 0 changes nothing; a factor of 0.5 is not instant, so false (2); reduced-motion 1
// gives true (3); GNOME off keeps it true, and reduced-motion 0 still leaves GNOME asking; GNOME
// on gives false (4).
TEST(DesktopAppearanceLinux, EachSettingKeepsItsLastAnswerAsThePortalSaysItChanged) {
    PortalScene scene;
    scene.readAfresh("{}");
    int heard = 0;
    Subscription listening = scene.appearance->subscribe([&] { ++heard; });
    const struct {
        const char* ns;
        const char* key;
        QVariant value;
        bool reduce;
        int heard;
    } changes[] = {
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", 0.0, true, 1},
        // Another type says nothing, and another setting's no-preference leaves KDE's wish.
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", QStringLiteral("slow"), true, 1},
        {"org.freedesktop.appearance", "reduced-motion", QVariant::fromValue(0u), true, 1},
        {"org.kde.kdeglobals.KDE", "AnimationDurationFactor", 0.5, false, 2},
        {"org.freedesktop.appearance", "reduced-motion", QVariant::fromValue(1u), true, 3},
        {"org.gnome.desktop.interface", "enable-animations", false, true, 3},
        {"org.freedesktop.appearance", "reduced-motion", QVariant::fromValue(0u), true, 3},
        {"org.gnome.desktop.interface", "enable-animations", true, false, 4},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value.toString().toStdString());
        scene.change(c.ns, c.key, c.value);
        EXPECT_EQ(scene.appearance->reduceMotion(), c.reduce);
        EXPECT_EQ(heard, c.heard);
    }
}

// GNOME Shell's own word on animations, as GTK's programs follow it: off where the person or the
// shell itself (drawing in software) turned them off, followed as it changes, as it leaves the bus
// and as another shell comes; beside the portal's answers, any of which may still ask.
TEST(DesktopAppearanceLinux, FollowsGnomeShellsOwnAnimationsAsTheShellComesSaysAndGoes) {
    // The portal's GNOME key starts at on, so at first only the shell can ask.
    PortalScene scene;
    scene.readAfresh(R"({"settings": [["org.gnome.desktop.interface", "enable-animations", "b", true]]})");
    int heard = 0;
    Subscription listening = scene.appearance->subscribe([&] { ++heard; });
    // Empty until a step starts the shell; emplace puts it on the bus and reset takes it off,
    // which the appearance must notice as the shell leaving.
    std::optional<DbusMock> shell;
    const QString shellName = QStringLiteral("org.gnome.Shell");
    // Changes the mock shell's AnimationsEnabled property through the mock interface's
    // UpdateProperties.
    const auto shellSays = [&](bool animations) {
        scene.connection.call(shellName, QStringLiteral("/org/gnome/Shell/Introspect"), kMockInterface,
                              QStringLiteral("UpdateProperties"),
                              {QStringLiteral("org.gnome.Shell.Introspect"),
                               QVariantMap{{QStringLiteral("AnimationsEnabled"), animations}}});
    };
    // Expected trace: a shell with animations off gives true (1), on gives false (2), off again
    // true (3); its leaving drops its word, so false (4); a new shell with animations on changes
    // nothing; the portal's GNOME key off gives true (5); a shell without the property leaves the
    // portal's answer standing.
    const struct {
        const char* name;
        std::function<void()> step;
        bool reduce;
        int heard;
    } steps[] = {
        {"a shell that draws in software comes",
         [&] {
             shell.emplace(scene.bus, "gnome_shell", R"({"animations": false})");
             ASSERT_TRUE(scene.connection.waitForName(shellName));
         },
         true, 1},
        {"its animations turned on", [&] { shellSays(true); }, false, 2},
        {"and off again", [&] { shellSays(false); }, true, 3},
        {"the shell leaves the bus", [&] { shell.reset(); }, false, 4},
        {"a shell with animations on comes",
         [&] {
             shell.emplace(scene.bus, "gnome_shell", R"({"animations": true})");
             ASSERT_TRUE(scene.connection.waitForName(shellName));
         },
         false, 4},
        {"the person turns GNOME's animations off",
         [&] { scene.change("org.gnome.desktop.interface", "enable-animations", false); }, true, 5},
        {"the shell restarts, too old to say",
         [&] {
             shell.reset();
             shell.emplace(scene.bus, "gnome_shell", "{}");
             ASSERT_TRUE(scene.connection.waitForName(shellName));
         },
         true, 5},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        // The shell's arrivals and departures reach the appearance without a settle round trip, so
        // the loop spins up to five seconds. The exact checks after it show which value missed,
        // and catch an extra notification that the wait's >= lets through.
        EXPECT_TRUE(
            test::spinUntil([&] { return heard >= s.heard && scene.appearance->reduceMotion() == s.reduce; },
                            std::chrono::seconds(5)));
        EXPECT_EQ(scene.appearance->reduceMotion(), s.reduce);
        EXPECT_EQ(heard, s.heard);
    }
}

// GNOME's factor is read from a double or numeric text and dropped when out of range, as 40.0 is.
// KDE's font yields its point size over ten, so 15 points gives 1.5, while a missing size or a
// size in pixels gives nothing. GNOME's factor wins over KDE's font. High contrast comes from
// GNOME's boolean or the portal's contrast 1, not from a boolean contrast.
TEST(DesktopAppearanceLinux, TakesTheTextSizeAndContrastEachDesktopStates) {
    const struct {
        const char* name;
        const char* parameters;
        std::optional<double> text;
        bool contrast;
    } cases[] = {
        {"GNOME's Large Text",
         R"({"settings": [["org.gnome.desktop.interface", "text-scaling-factor", "d", 1.25]]})", 1.25, false},
        {"GNOME's factor as text",
         R"({"settings": [["org.gnome.desktop.interface", "text-scaling-factor", "s", "1.5"]]})", 1.5, false},
        {"GNOME's factor out of its range",
         R"({"settings": [["org.gnome.desktop.interface", "text-scaling-factor", "d", 40.0]]})", std::nullopt,
         false},
        {"KDE's font at 15 points",
         R"({"settings": [["org.kde.kdeglobals.General", "font", "s", "Noto Sans,15,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"]]})",
         1.5, false},
        {"KDE's font without a size",
         R"({"settings": [["org.kde.kdeglobals.General", "font", "s", "Noto Sans"]]})", std::nullopt, false},
        {"KDE's font in pixels",
         R"({"settings": [["org.kde.kdeglobals.General", "font", "s", "Noto Sans,-1,20,5"]]})", std::nullopt,
         false},
        {"GNOME's before KDE's",
         R"({"settings": [["org.kde.kdeglobals.General", "font", "s", "Noto Sans,12,-1,5,50,0,0,0,0,0"],
                          ["org.gnome.desktop.interface", "text-scaling-factor", "d", 1.25]]})",
         1.25, false},
        {"GNOME's high contrast",
         R"({"settings": [["org.gnome.desktop.a11y.interface", "high-contrast", "b", true]]})", std::nullopt,
         true},
        {"the portal's high contrast",
         R"({"settings": [["org.freedesktop.appearance", "contrast", "u", 1]]})", std::nullopt, true},
        {"the portal's no preference, GNOME's key off",
         R"({"settings": [["org.freedesktop.appearance", "contrast", "u", 0],
                          ["org.gnome.desktop.a11y.interface", "high-contrast", "b", false]]})",
         std::nullopt, false},
        {"contrast of another type",
         R"({"settings": [["org.freedesktop.appearance", "contrast", "b", true]]})", std::nullopt, false},
        {"keys the portal does not know", R"({})", std::nullopt, false},
    };
    PortalScene scene;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene.readAfresh(c.parameters);
        EXPECT_EQ(scene.appearance->textScale(), c.text);
        EXPECT_EQ(scene.appearance->highContrast(), c.contrast);
    }
}

// Each change that turns textScale or highContrast is one notification: 1.5 (1); 'large' keeps
// 1.5; the portal's contrast 1 (2); GNOME's high-contrast false leaves the portal asking; contrast
// 0 leaves neither asking (3); back to 1.0 (4).
TEST(DesktopAppearanceLinux, FollowsTheTextSizeAndContrastAsThePortalSaysTheyChanged) {
    PortalScene scene;
    scene.readAfresh(R"({"settings": [["org.gnome.desktop.interface", "text-scaling-factor", "d", 1.0]]})");
    int heard = 0;
    Subscription listening = scene.appearance->subscribe([&] { ++heard; });
    const struct {
        const char* ns;
        const char* key;
        QVariant value;
        std::optional<double> text;
        bool contrast;
        int heard;
    } changes[] = {
        {"org.gnome.desktop.interface", "text-scaling-factor", 1.5, 1.5, false, 1},
        {"org.gnome.desktop.interface", "text-scaling-factor", QStringLiteral("large"), 1.5, false, 1},
        {"org.freedesktop.appearance", "contrast", QVariant::fromValue(1u), 1.5, true, 2},
        {"org.gnome.desktop.a11y.interface", "high-contrast", false, 1.5, true, 2},
        {"org.freedesktop.appearance", "contrast", QVariant::fromValue(0u), 1.5, false, 3},
        {"org.gnome.desktop.interface", "text-scaling-factor", 1.0, 1.0, false, 4},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value.toString().toStdString());
        scene.change(c.ns, c.key, c.value);
        EXPECT_EQ(scene.appearance->textScale(), c.text);
        EXPECT_EQ(scene.appearance->highContrast(), c.contrast);
        EXPECT_EQ(heard, c.heard);
    }
}

// What KDE writes: a new file beside kdeglobals, renamed over it.
void writeAsKConfig(const std::filesystem::path& file, const std::string& text) {
    const auto beside = file.parent_path() / "kdeglobals.kBQxzT";
    test::writeFile(beside, text);
    std::filesystem::rename(beside, file);
}

// The portal's answers for KDE's factor, instant and at speed, which a kdeglobals file overrides
// in the tests.
const char* const kPortalKdeInstant =
    R"({"settings": [["org.kde.kdeglobals.KDE", "AnimationDurationFactor", "d", 0.0]]})";
const char* const kPortalKdeAtSpeed =
    R"({"settings": [["org.kde.kdeglobals.KDE", "AnimationDurationFactor", "d", 1.0]]})";

// The file answers for KDE's own two settings wherever it is read; the portal's answers for them
// count only where it is not, and GNOME's and the portal's own settings are as they were.
TEST(DesktopAppearanceLinux, KdeGlobalsAnswersForKdesSettingsInThePortalsPlace) {
    // A file that lacks a key still answers for it. With no AnimationDurationFactor, KDE's default
    // speed wins over the portal's stale 0.0; with no font there is no text scale, despite the
    // portal's 15 points. With no file, or a pipe at its path, the portal's answers count.
    const struct {
        const char* name;
        const char* portal;
        std::optional<const char*> file;  // nothing: no file
        bool reduce;
        std::optional<double> text;
    } cases[] = {
        {"the portal's stale instant, the file at speed", kPortalKdeInstant,
         "[KDE]\nAnimationDurationFactor=1\n", false, std::nullopt},
        {"the portal's stale instant, the file back at KDE's default", kPortalKdeInstant,
         "[KDE]\nSingleClick=true\n", false, std::nullopt},
        {"the portal at speed, the file instant", kPortalKdeAtSpeed, "[KDE]\nAnimationDurationFactor=0\n",
         true, std::nullopt},
        {"a portal that knows nothing, the file instant", "{}", "[KDE]\nAnimationDurationFactor=0\n", true,
         std::nullopt},
        {"the portal instant, no file", kPortalKdeInstant, std::nullopt, true, std::nullopt},
        {"the portal instant, a pipe for the file", kPortalKdeInstant, "", true, std::nullopt},
        {"GNOME's animations off, the file at speed",
         R"({"settings": [["org.gnome.desktop.interface", "enable-animations", "b", false]]})",
         "[KDE]\nAnimationDurationFactor=1\n", true, std::nullopt},
        {"the portal's own reduced motion, the file at speed",
         R"({"settings": [["org.freedesktop.appearance", "reduced-motion", "u", 1]]})",
         "[KDE]\nAnimationDurationFactor=1\n", true, std::nullopt},
        {"the portal's font at 15 points, the file's at 10",
         R"({"settings": [["org.kde.kdeglobals.General", "font", "s", "Noto Sans,15,-1,5,50,0,0,0,0,0"]]})",
         "[General]\nfont=Noto Sans,10,-1,5,50,0,0,0,0,0\n", false, 1.0},
        {"the portal's font at 15 points, the file without one",
         R"({"settings": [["org.kde.kdeglobals.General", "font", "s", "Noto Sans,15,-1,5,50,0,0,0,0,0"]]})",
         "[KDE]\nAnimationDurationFactor=1\n", false, std::nullopt},
        {"GNOME's text size before the file's font",
         R"({"settings": [["org.gnome.desktop.interface", "text-scaling-factor", "d", 1.25]]})",
         "[General]\nfont=Noto Sans,15\n", false, 1.25},
    };
    PortalScene scene;
    test::TempDir home;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a directory named after itself, so no earlier case's file stands at this
        // path.
        const std::filesystem::path file = home.path() / c.name / "kdeglobals";
        std::filesystem::create_directories(file.parent_path());
        // Empty text marks the case that puts a named pipe, not a regular file, at the path.
        if (c.file && std::string(*c.file).empty())
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else if (c.file)
            test::writeFile(file, *c.file);
        // The file path is handed over whether or not anything was created there.
        scene.readAfresh(c.portal, file);
        EXPECT_EQ(scene.appearance->reduceMotion(), c.reduce);
        EXPECT_EQ(scene.appearance->textScale(), c.text);
    }
}

// KDE rewrites the file while the application runs, and the portal says nothing of it: the
// application hears of each change that it would see, and only of those, at once.
TEST(DesktopAppearanceLinux, FollowsKdeGlobalsAsKdeRewritesItWhileThePortalSaysNothing) {
    PortalScene scene;
    test::TempDir home;
    // Only the directory is made; at first no kdeglobals exists, so the first reading is the
    // portal's factor at speed.
    const std::filesystem::path file = home.path() / ".config" / "kdeglobals";
    std::filesystem::create_directories(file.parent_path());
    scene.readAfresh(kPortalKdeAtSpeed, file);
    ASSERT_FALSE(scene.appearance->reduceMotion());
    int heard = 0;
    Subscription listening = scene.appearance->subscribe([&] { ++heard; });
    // Trace: made instant (1); another entry leaves both readings, so no notification; a font at
    // 15 points gives 1.5 (2); dropping the factor means KDE's default speed (3); written in place
    // without a font gives instant and no scale (4); removing the file brings back the portal's
    // speed (5).
    const struct {
        const char* name;
        std::function<void()> change;
        bool reduce;
        std::optional<double> text;
        int heard;
    } changes[] = {
        {"made instant", [&] { writeAsKConfig(file, "[KDE]\nAnimationDurationFactor=0\n"); }, true,
         std::nullopt, 1},
        {"another entry changed",
         [&] { writeAsKConfig(file, "[KDE]\nAnimationDurationFactor=0\nSingleClick=true\n"); }, true,
         std::nullopt, 1},
        {"a larger font",
         [&] { writeAsKConfig(file, "[KDE]\nAnimationDurationFactor=0\n[General]\nfont=Noto Sans,15\n"); },
         true, 1.5, 2},
        {"back at KDE's default speed", [&] { writeAsKConfig(file, "[General]\nfont=Noto Sans,15\n"); },
         false, 1.5, 3},
        {"written in place", [&] { test::writeFile(file, "[KDE]\nAnimationDurationFactor=0\n"); }, true,
         std::nullopt, 4},
        {"removed: the portal's answer again", [&] { std::filesystem::remove(file); }, false, std::nullopt,
         5},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.change();
        // File changes arrive asynchronously, so the wait spins up to five seconds.
        EXPECT_TRUE(
            test::spinUntil([&] { return heard >= c.heard && scene.appearance->reduceMotion() == c.reduce; },
                            std::chrono::seconds(5)));
        // Gives a late extra notification 50 ms to arrive, so the exact count below can catch it.
        test::spinFor(std::chrono::milliseconds(50));
        EXPECT_EQ(scene.appearance->reduceMotion(), c.reduce);
        EXPECT_EQ(scene.appearance->textScale(), c.text);
        EXPECT_EQ(heard, c.heard);
    }
}

}  // namespace
}  // namespace quillfen
