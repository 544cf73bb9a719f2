#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/linux/WindowSightLinux.h"
#include "support/TestEnvironment.h"

namespace quillfen {
namespace {

// A tree as sway 1.7 gives it for get_tree, cut to the fields read and a few around them: the
// scratchpad's output, one output with the workspace shown and another not, a tabbed container and
// a floating window.
std::string swayTree() {
    return test::readFile(std::filesystem::path(QUILLFEN_TEST_FIXTURES) / "sway/tree.json");
}

TEST(SwayWindowSight, ReadsWhetherSwayShowsTheViewOfAnX11Window) {
    const std::string tree = swayTree();
    const struct {
        const char* view;
        std::uint64_t window;
        std::optional<bool> visible;
    } cases[] = {
        {"tiled on the workspace shown", 4194307, true},
        {"on a tab behind another", 4194320, false},
        {"floating on the workspace shown", 4194325, true},
        {"on a workspace not shown", 4194310, false},
        {"in the scratchpad", 4194330, false},
        {"not in the tree", 4194399, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        EXPECT_EQ(swayViewVisible(tree, c.window), c.visible);
    }
}

TEST(SwayWindowSight, ReadsNothingFromWhatIsNotATreeOfViews) {
    const struct {
        const char* what;
        std::string tree;
    } cases[] = {
        {"cut short", swayTree().substr(0, 400)},
        {"empty", ""},
        {"a list", "[1, 2, 3]"},
        {"the window as text", R"({"nodes": [{"window": "4194307", "visible": true}]})"},
        {"no visible field", R"({"nodes": [{"window": 4194307}]})"},
        {"children that are not a list", R"({"nodes": {"window": 4194307, "visible": true}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(swayViewVisible(c.tree, 4194307), std::nullopt);
    }
}

// A tree nested deeper than any layout sway makes is read no further than that depth, and the
// reading neither overflows nor takes long.
TEST(SwayWindowSight, ReadsADeeplyNestedTreeOnlySoFar) {
    std::string tree;
    for (int i = 0; i < 5000; ++i)
        tree += R"({"nodes": [)";
    tree += R"({"window": 4194307, "visible": false})";
    for (int i = 0; i < 5000; ++i)
        tree += "]}";
    EXPECT_EQ(swayViewVisible(tree, 4194307), std::nullopt);
}

}  // namespace
}  // namespace quillfen
