/*
 * Checks the reading of KDE's kdeglobals settings into two answers: whether motion is reduced
 * (AnimationDurationFactor read as zero) and a text scale taken from the General font's point size
 * over ten. A table of texts runs through the pure parse; a second table runs session strings
 * through isKdeSession. The file reader is tested against a pipe, links, an oversized file, an
 * unreadable file and a folder. Each must yield nothing without blocking and log one refusal line
 * across two reads. A plain file of the user's is read with no log line, and a missing one yields
 * nothing.
 */
#include "Config/KdeGlobals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "support/CapturedSystemLog.h"
#include "support/TestEnvironment.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;

// The cases expect a value of 0 or 0.0 to reduce motion. Under the cases shown, a later entry or
// group of the same name wins, [$i] flags are ignored, [$d] deletes the value, and anything not a
// plain finite number is ignored. The scale is point size over ten: 15 gives 1.5, 12.5 gives 1.25,
// and 13 gives 1.3. A font given in pixels (point size -1), one of 100 points, or one with no size
// gives no scale.
TEST(KdeGlobals, TakesTheAnimationSpeedAndTheFontAsKConfigReadsThem) {
    const struct {
        const char* name;
        const char* text;
        bool reduce;
        std::optional<double> text_scale;
    } cases[] = {
        {"instant", "[KDE]\nAnimationDurationFactor=0\n", true, std::nullopt},
        {"instant as a decimal", "[KDE]\nAnimationDurationFactor=0.0\n", true, std::nullopt},
        {"at its speed", "[KDE]\nAnimationDurationFactor=1\n", false, std::nullopt},
        {"faster", "[KDE]\nAnimationDurationFactor=0.5\n", false, std::nullopt},
        {"missing", "[KDE]\nSingleClick=false\n", false, std::nullopt},
        {"an empty file", "", false, std::nullopt},
        {"no number", "[KDE]\nAnimationDurationFactor=instant\n", false, std::nullopt},
        {"a number and more", "[KDE]\nAnimationDurationFactor=0 please\n", false, std::nullopt},
        {"below zero", "[KDE]\nAnimationDurationFactor=-1\n", false, std::nullopt},
        {"not finite", "[KDE]\nAnimationDurationFactor=nan\n", false, std::nullopt},
        {"spaces round the sign and a carriage return", "[KDE]\r\n  AnimationDurationFactor = 0 \r\n", true,
         std::nullopt},
        {"a locked group", "[KDE][$i]\nAnimationDurationFactor=0\n", true, std::nullopt},
        {"a locked key", "[KDE]\nAnimationDurationFactor[$i]=0\n", true, std::nullopt},
        {"the whole file locked", "[$i]\n[KDE]\nAnimationDurationFactor=0\n", true, std::nullopt},
        {"a line of flags alone inside the group", "[KDE]\n[$i]\nAnimationDurationFactor=0\n", true,
         std::nullopt},
        {"a group within the group", "[KDE][Sub]\nAnimationDurationFactor=0\n", false, std::nullopt},
        {"an entry in a language", "[KDE]\nAnimationDurationFactor[de]=0\n", false, std::nullopt},
        {"in another group", "[General]\nAnimationDurationFactor=0\n", false, std::nullopt},
        {"before any group", "AnimationDurationFactor=0\n[KDE]\n", false, std::nullopt},
        {"a comment", "[KDE]\n#AnimationDurationFactor=0\n", false, std::nullopt},
        {"a group line cut short", "[KDE]\n[Colors\nAnimationDurationFactor=0\n", false, std::nullopt},
        {"an escaped group name", "[K\\x44E]\nAnimationDurationFactor=0\n", true, std::nullopt},
        {"the later of two", "[KDE]\nAnimationDurationFactor=0\nAnimationDurationFactor=1\n", false,
         std::nullopt},
        {"the later of two, the other way", "[KDE]\nAnimationDurationFactor=1\nAnimationDurationFactor=0\n",
         true, std::nullopt},
        {"the later of two groups of one name",
         "[KDE]\nAnimationDurationFactor=0\n[General]\nfont=Noto Sans,10\n"
         "[KDE]\nAnimationDurationFactor=0.5\n",
         false, 1.0},
        {"marked deleted after a value", "[KDE]\nAnimationDurationFactor=0\nAnimationDurationFactor[$d]=\n",
         false, std::nullopt},
        {"the default font", "[General]\nfont=Noto Sans,10,-1,5,50,0,0,0,0,0\n", false, 1.0},
        {"a font of 15 points", "[General]\nfont=Noto Sans,15,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\n", false, 1.5},
        {"a font of 12.5 points", "[General]\nfont=Noto Sans,12.5,-1,5,400,0,0,0,0,0\n", false, 1.25},
        {"a font without a size", "[General]\nfont=Noto Sans\n", false, std::nullopt},
        {"a font in pixels", "[General]\nfont=Noto Sans,-1,20,5,50,0,0,0,0,0\n", false, std::nullopt},
        {"a font out of reason", "[General]\nfont=Noto Sans,100,-1,5,50,0,0,0,0,0\n", false, std::nullopt},
        {"an escaped space in the font", "[General]\nfont=Noto\\sSans,14,-1,5,50,0,0,0,0,0\n", false, 1.4},
        {"the later of two fonts", "[General]\nfont=Noto Sans,15\nfont=Noto Sans,11\n", false, 1.1},
        {"a font marked deleted", "[General]\nfont=Noto Sans,15\nfont[$d]=\n", false, std::nullopt},
        {"the font of another group", "[WM]\nfont=Noto Sans,15\n", false, std::nullopt},
        {"both, as Plasma writes them",
         "[$Version]\nupdate_info=animation_curve.upd:plasma5.27\n\n[General]\nColorScheme=BreezeLight\n"
         "font=Noto "
         "Sans,13,-1,5,50,0,0,0,0,0\n\n[KDE]\nAnimationDurationFactor=0\nLookAndFeelPackage=org.kde.breeze\n",
         true, 1.3},
    };
    // Each text goes straight to parse, with no file involved; the optional<double> is compared
    // exactly, so 1.25 must come out as 1.25.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KdeGlobals read = KdeGlobals::parse(c.text);
        EXPECT_EQ(read.reduceMotion(), c.reduce);
        EXPECT_EQ(read.textScale(), c.text_scale);
    }
}

// The cases show a colon-separated list whose entries must equal KDE exactly and case-sensitively;
// a trailing empty entry is allowed, and an empty string matches nothing.
TEST(KdeGlobals, IsReadOnlyInASessionThatNamesKde) {
    const struct {
        const char* desktop;
        bool kde;
    } cases[] = {
        {"KDE", true},           {"Plasma:KDE", true}, {"KDE:", true},  {"GNOME", false},
        {"ubuntu:GNOME", false}, {"", false},          {"KDEX", false}, {"kde", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isKdeSession(c.desktop), c.kde) << c.desktop;
}

// Whatever is found where the file should be, the read ends at once with nothing, and one line of
// the system log says why, however often it is read.
TEST(KdeGlobals, WhatIsNotARegularFileOfTheUsersWithinReasonIsRefusedOnceAndNeverWaitedOn) {
    test::TempDir dir;
    const fs::path elsewhere = dir.path() / "elsewhere";
    // A valid file elsewhere, so that the root case's refusal cannot come from its content.
    test::writeFile(elsewhere, "[KDE]\nAnimationDurationFactor=0\n");
    // Each places what it names at the path, and answers false when this run cannot.
    const struct {
        const char* name;
        // Returns false when this run lacks the rights to set the case up; the loop then skips the
        // case.
        std::function<bool(const fs::path&)> place;
    } cases[] = {
        {"a pipe nobody writes", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
        {"the user's link to a file of another user",
         [&](const fs::path& p) {
             // Root's file is another user's for anyone but root.
             const bool root = ::geteuid() == 0;
             // For root, /etc/passwd would be root's own file, so the spare file is handed to
             // another user first and linked instead.
             if (root && !test::giveToAnotherUser(elsewhere)) return false;
             fs::create_symlink(root ? elsewhere : fs::path("/etc/passwd"), p);
             return true;
         }},
        {"another user's link",
         [&](const fs::path& p) {
             // The link is made before its target is written; it is the link itself that is then
             // given to another user.
             fs::create_symlink(dir.path() / "theirs", p);
             test::writeFile(dir.path() / "theirs", "[KDE]\nAnimationDurationFactor=0\n");
             return test::giveToAnotherUser(p);
         }},
        {"a file of a gigabyte",
         [](const fs::path& p) {
             test::writeFile(p, "[KDE]\nAnimationDurationFactor=0\n");
             // Extends the file to 1 << 30 = 1073741824 bytes, far past the cap.
             fs::resize_file(p, std::uintmax_t{1} << 30);
             return true;
         }},
        {"a file just past the cap",
         [](const fs::path& p) {
             // The header is 32 bytes, so the file is exactly 32 bytes longer than
             // kMostKdeGlobalsBytes.
             test::writeFile(p,
                             "[KDE]\nAnimationDurationFactor=0\n" + std::string(kMostKdeGlobalsBytes, '#'));
             return true;
         }},
        {"a file the user may not read",
         [](const fs::path& p) {
             test::writeFile(p, "[KDE]\nAnimationDurationFactor=0\n");
             // No permission bits at all, so a reader that is not root cannot open it.
             fs::permissions(p, fs::perms::none);
             // Root reads it all the same.
             return ::geteuid() != 0;
         }},
        {"a folder", [](const fs::path& p) { return fs::create_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so the log line it expects names a path unique to that
        // case.
        const fs::path file = dir.path() / c.name / "kdeglobals";
        fs::create_directories(file.parent_path());
        if (!c.place(file)) {
            std::cout << "skipped: " << c.name << ", which this run cannot place\n";
            continue;
        }
        // Capture starts afresh for each case, so the count below covers just this case's two
        // reads.
        test::CapturedSystemLog log;
        // Both reads run on another thread, so a read blocked opening the pipe cannot hang the
        // test; the pair checks that a repeat read is also refused.
        auto reading = std::async(std::launch::async, [&] {
            return std::pair{readKdeGlobals(file), readKdeGlobals(file)};
        });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // A writer lets a read that waits on the pipe go on, so that the test ends.
            const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << "the read waited";
        }
        // get() waits for the thread, which has returned by now or was released above.
        const auto [first, second] = reading.get();
        EXPECT_EQ(first, std::nullopt);
        EXPECT_EQ(second, std::nullopt);
        // Exactly one "refused <path>:" line must be logged across both reads.
        EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                                [&](const std::string& line) {
                                    return line.find("refused " + file.string() + ":") != std::string::npos;
                                }),
                  1);
    }
}

// A missing file yields nothing and logs nothing; once written, the same path gives reduced motion
// and 15 points over ten, 1.5.
TEST(KdeGlobals, AFileOfTheUsersIsReadAndAMissingOneSaysNothingWithoutALine) {
    test::TempDir dir;
    test::CapturedSystemLog log;
    const fs::path file = dir.path() / "kdeglobals";
    EXPECT_EQ(readKdeGlobals(file), std::nullopt);
    test::writeFile(file, "[KDE]\nAnimationDurationFactor=0\n[General]\nfont=Noto Sans,15\n");
    const auto read = readKdeGlobals(file);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->reduceMotion());
    EXPECT_EQ(read->textScale(), 1.5);
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace quillfen
