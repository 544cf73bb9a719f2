/*
 * Checks combineWindowSights, which merges several WindowSight sources into one. Each case builds
 * fakes with a given covering flag and hands their ownership to the combination. It then follows
 * kWindow, drives the fakes window by window and compares what the follower heard; once the
 * subscription is dropped, no fake may still follow. The cases expect the combination to tell
 * covering when any source does, and to report kWindow seen only while every source sees it; the
 * expected lists never hold the same answer twice in a row.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/CombinedWindowSight.h"
#include "support/FakeWindowSight.h"

namespace quillfen {
namespace {

constexpr std::uint64_t kWindow = 0x1400007;
constexpr std::uint64_t kOtherWindow = 0x1600003;

// One row of the parameterised test: its steps are applied to the fakes in order, and heard must
// match exactly, so a repeated or missing report fails.
struct CombinationCase {
    const char* name;
    // Whether each source tells covering.
    std::vector<bool> sources;
    // Expected tellsCovering of the combination; the rows make it true exactly when some source is
    // built with true, and false with no sources at all.
    bool tellsCovering;
    // What each source says in turn: the source's index, the window and whether it is seen there.
    std::vector<std::tuple<std::size_t, std::uint64_t, bool>> steps;
    // What the follower of kWindow hears.
    std::vector<bool> heard;
};

// Lets googletest print a row by its name in failure messages instead of its raw bytes.
void PrintTo(const CombinationCase& c, std::ostream* os) {
    *os << c.name;
}

class CombinedWindowSightTest : public ::testing::TestWithParam<CombinationCase> {};

TEST_P(CombinedWindowSightTest, SeesAWindowOnlyWhileEverySourceDoes) {
    const auto& c = GetParam();
    // Raw pointers kept beside the owners, so the fakes can still be driven after ownership moves
    // into the combination; they live as long as sight does.
    std::vector<test::FakeWindowSight*> fakes;
    std::vector<std::unique_ptr<WindowSight>> sources;
    for (bool covering : c.sources) {
        auto fake = std::make_unique<test::FakeWindowSight>(covering);
        fakes.push_back(fake.get());
        sources.push_back(std::move(fake));
    }
    auto sight = combineWindowSights(std::move(sources));
    EXPECT_EQ(sight->tellsCovering(), c.tellsCovering);
    std::vector<bool> heard;
    // heard is compared right after the steps without waiting, so every report must arrive within
    // set() itself.
    auto subscription = sight->follow(kWindow, [&](bool seen) { heard.push_back(seen); });
    for (const auto& [source, window, seen] : c.steps)
        fakes.at(source)->set(window, seen);
    EXPECT_EQ(heard, c.heard);

    // Dropping the subscription must end each source's follow, not only the combination's.
    subscription.reset();
    for (auto* fake : fakes)
        EXPECT_FALSE(fake->followed()) << "a source still follows the window";
}

// The generator names each instantiation after its row, e.g.
// Sources/CombinedWindowSightTest.SeesAWindowOnlyWhileEverySourceDoes/none.
INSTANTIATE_TEST_SUITE_P(
    Sources, CombinedWindowSightTest,
    ::testing::Values(
        CombinationCase{"none", {}, false, {}, {}},
        CombinationCase{"oneThatTellsDesktopsAlone",
                        {false},
                        false,
                        {{0, kWindow, false}, {0, kWindow, true}},
                        {false, true}},
        CombinationCase{"oneUnseenThenTheOtherTooThenBothBack",
                        {false, true},
                        true,
                        {{0, kWindow, false}, {1, kWindow, false}, {0, kWindow, true}, {1, kWindow, true}},
                        {false, true}},
        CombinationCase{"eachInTurnWhileTheOtherSees",
                        {true, false},
                        true,
                        {{1, kWindow, false}, {1, kWindow, true}, {0, kWindow, false}, {0, kWindow, true}},
                        {false, true, false, true}},
        CombinationCase{"anotherWindowChangesNothing",
                        {false, false},
                        false,
                        {{0, kOtherWindow, false}, {1, kOtherWindow, false}},
                        {}},
        CombinationCase{"threeOfWhichTheLastTellsCovering",
                        {false, false, true},
                        true,
                        {{2, kWindow, false}, {0, kWindow, false}, {2, kWindow, true}, {0, kWindow, true}},
                        {false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// A source that already knows the window unseen says so while it is being followed.
TEST(CombinedWindowSight, HearsASourceThatAnswersAtOnce) {
    // Built without a covering flag and set unseen before anyone follows, so the combination's
    // follow must pass on that immediate answer, as the single false heard shows.
    auto desktops = std::make_unique<test::FakeWindowSight>();
    desktops->set(kWindow, false);
    std::vector<std::unique_ptr<WindowSight>> sources;
    sources.push_back(std::move(desktops));
    sources.push_back(std::make_unique<test::FakeWindowSight>(true));
    auto sight = combineWindowSights(std::move(sources));
    std::vector<bool> heard;
    auto subscription = sight->follow(kWindow, [&](bool seen) { heard.push_back(seen); });
    EXPECT_EQ(heard, std::vector<bool>{false});
}

}  // namespace
}  // namespace quillfen
