// A plug-in whose chunk holds no file paths.
#include "lv2/StatePaths.h"

const StatePathRules kStatePathRules{0, 0};

bool chunkPaths(const std::uint8_t*, std::size_t, std::vector<std::string>&) { return false; }
bool replaceChunkPaths(std::vector<std::uint8_t>&, const std::vector<std::string>&) { return false; }
