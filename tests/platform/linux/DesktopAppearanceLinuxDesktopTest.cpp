#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/AccessibilityBus.h"
#include "support/DesktopSession.h"
#include "support/QtTestSupport.h"
#include "support/TestEnvironment.h"

namespace quillfen {
namespace {

namespace fs = std::filesystem;

const QString kKdeSessionPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const std::string kKdeRhythmWindow = "Tavryn, your rhythm";

// Plasma's settings portal as 6.3 has it: it answers KDE's animation speed as it was when asked,
// and tells of no change to it.
const char* const kKdePortalAtSpeed =
    R"({"settings": [["org.kde.kdeglobals.KDE", "AnimationDurationFactor", "d", 1.0]]})";

// KDE's way of writing its settings: the whole file beside the old one, renamed over it.
void writeKdeGlobalsAsKConfig(const fs::path& file, const std::string& text) {
    const fs::path beside = file.parent_path() / "kdeglobals.XyZ123";
    test::writeFile(beside, text);
    fs::rename(beside, file);
}

// A copy past its first start in a Plasma session (as XDG_CURRENT_DESKTOP says), its rhythm window
// open on a desktop of its own with the accessibility bus that hands its tree to a screen reader.
class RhythmWindowOnKde {
public:
    explicit RhythmWindowOnKde(const std::optional<std::string>& kdeglobals)
        : desktop_({1024, 800, 0, std::nullopt}), portal_(session_, "settings_portal", kKdePortalAtSpeed) {
        EXPECT_EQ(desktop_.problem(), "");
        EXPECT_EQ(a11y_.problem(), "");
        EXPECT_TRUE(bus_.waitForName(kKdeSessionPortal));
        EXPECT_TRUE(home_.keepAPromise());
        file_ = fs::path(home_.environment().at("XDG_CONFIG_HOME")) / "kdeglobals";
        if (kdeglobals) writeKdeGlobalsAsKConfig(file_, *kdeglobals);
        env_ = desktop_.childEnvironment();
        env_["DBUS_SESSION_BUS_ADDRESS"] = session_.address();
        env_["DBUS_SYSTEM_BUS_ADDRESS"] = session_.address();
        env_["TAVRYN_LOCATION_MODE"] = "none";
        env_["XDG_CURRENT_DESKTOP"] = "KDE";
        env_["KDE_FULL_SESSION"] = "true";
        env_["KDE_SESSION_VERSION"] = "6";
        app_.emplace(std::vector<std::string>{QUILLFEN_BINARY}, env_);
    }

    const fs::path& kdeglobals() const { return file_; }

    // What a screen reader calls the stone of the rhythm window; nothing before the window shows.
    std::optional<std::string> stoneWords() {
        const auto tree = test::readAccessibleTree(app_->pid(), env_);
        if (!tree) return std::nullopt;
        const auto* window =
            tree->find([](const auto& n) { return n.role == "frame" && n.name == kKdeRhythmWindow; });
        if (window == nullptr) return std::nullopt;
        const auto* stone = window->find(
            [](const auto& n) { return n.role == "image" && n.name.rfind("The stone, ", 0) == 0; });
        if (stone == nullptr) return std::nullopt;
        return stone->name;
    }

    // The stone's words once the window shows; nothing when it never does.
    std::optional<std::string> stoneWordsOnceShown() {
        std::optional<std::string> words;
        test::waitUntil([&] { return (words = stoneWords()).has_value(); });
        return words;
    }

private:
    test::TestHome home_;
    test::PrivateBus session_;
    test::TraylessDesktop desktop_;
    test::AccessibilityBus a11y_{session_, desktop_.display()};
    test::DbusMock portal_;
    test::BusConnection bus_{session_};
    fs::path file_;
    std::map<std::string, std::string> env_;
    std::optional<test::ChildProcess> app_;
};

bool kdeStoneBreathes(const std::string& stoneWords) {
    return stoneWords.find("breathing") != std::string::npos;
}

// The person turns animations off in System Settings while the rhythm window is open; Plasma's
// portal says nothing of it. Within two seconds the stone stops breathing, and breathes again
// when they are back at their speed.
TEST(DesktopAppearanceOnKde, AnOpenWindowsStoneStopsBreathingWhenKdesAnimationsAreTurnedOff) {
    RhythmWindowOnKde copy("[KDE]\nAnimationDurationFactor=1\n");
    const auto before = copy.stoneWordsOnceShown();
    ASSERT_TRUE(before) << "the rhythm window never showed to the reader";
    ASSERT_TRUE(kdeStoneBreathes(*before)) << *before << ": a stone that never breathes shows nothing here";
    const struct {
        const char* name;
        const char* kdeglobals;
        bool breathing;
    } changes[] = {
        {"animations off", "[General]\nfont=Noto Sans,10\n[KDE]\nAnimationDurationFactor=0\n", false},
        {"back at KDE's default speed", "[General]\nfont=Noto Sans,10\n", true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        writeKdeGlobalsAsKConfig(copy.kdeglobals(), c.kdeglobals);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::optional<std::string> words;
        // Only a reading that found no tree is tried again: what it finds is the state two seconds on.
        ASSERT_TRUE(test::waitUntil([&] { return (words = copy.stoneWords()).has_value(); }));
        EXPECT_EQ(kdeStoneBreathes(*words), c.breathing) << *words;
    }
}

// Animations were off before the application started: its stone never breathes, whatever the
// portal answers.
TEST(DesktopAppearanceOnKde, AStartWithKdesAnimationsOffHoldsTheStoneStill) {
    RhythmWindowOnKde copy("[KDE]\nAnimationDurationFactor=0\n");
    const auto shown = copy.stoneWordsOnceShown();
    ASSERT_TRUE(shown) << "the rhythm window never showed to the reader";
    EXPECT_FALSE(kdeStoneBreathes(*shown)) << *shown;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto later = copy.stoneWordsOnceShown();
    ASSERT_TRUE(later);
    EXPECT_FALSE(kdeStoneBreathes(*later)) << *later;
}

}  // namespace
}  // namespace quillfen
