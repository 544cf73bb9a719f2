#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace quillfen::test {

// The requests by which an X client draws into its windows: core drawing, an image put through
// shared memory, a pixmap presented, and RENDER's drawing. An extension's requests are known by
// the major number the server gave it. Header only: the tests' client, a program of its own,
// reads them too.
struct XDrawingRequests {
    // The extensions whose requests may draw.
    static constexpr const char* kExtensions[] = {"MIT-SHM", "Present", "RENDER"};
    // Core requests from CopyArea to PutImage all draw.
    static constexpr std::uint8_t kFirstCore = 62;
    static constexpr std::uint8_t kLastCore = 72;

    // Each extension's major number by its name, as the server answered; one it lacks is absent.
    std::map<std::string, int> extensions;

    bool draws(std::uint8_t major, std::uint8_t minor) const {
        if (major >= kFirstCore && major <= kLastCore) return true;
        const auto is = [&](const char* name) {
            auto found = extensions.find(name);
            return found != extensions.end() && found->second == major;
        };
        // MIT-SHM's PutImage, Present's Pixmap, and RENDER's composites, trapezoids, triangles,
        // glyphs and rectangles.
        if (is("MIT-SHM")) return minor == 3;
        if (is("Present")) return minor == 1;
        if (is("RENDER")) return minor == 8 || (minor >= 10 && minor <= 13) || (minor >= 23 && minor <= 26);
        return false;
    }
};

}  // namespace quillfen::test
