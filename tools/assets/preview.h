// Preview sheets for reviewers: the pictures composed the way the game's screens place them.
#pragma once

#include <map>
#include <string>

#include "canvas.h"

namespace assets {

// Writes board.png, text.png, title.png and loading.png (and 2x enlargements of the first two)
// into dir, from the pictures kept by their data-folder paths. Returns false on a write error.
bool write_previews(const std::string& dir, const std::map<std::string, Canvas>& images);

}  // namespace assets
