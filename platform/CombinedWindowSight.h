#pragma once

#include <memory>
#include <vector>

#include "platform/WindowSight.h"

namespace quillfen {

// Several sources as one: a window counts as seen only while every source says it is, and the
// whole tells of covering where any of them does. With no source it always says seen.
std::unique_ptr<WindowSight> combineWindowSights(std::vector<std::unique_ptr<WindowSight>> sources);

}  // namespace quillfen
