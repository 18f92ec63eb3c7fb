// The file paths a plug-in keeps in its chunk, for each plug-in's bundle to say
// (StatePaths<Plugin>.cpp), since only the plug-in knows its chunk's layout. The LV2 state stores
// them apart as well, each mapped by the host (to a path relative to the project, or to a copy in
// it), so that they are found again after the project moved; and the host adds a file to them with a
// patch message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct StatePathRules {
    int most;             // paths a chunk holds at most; 0: the plug-in keeps none
    std::size_t longest;  // bytes of the longest path it holds
};
extern const StatePathRules kStatePathRules;

// The paths of the chunk, in order; false when the chunk holds no list of them that reads as one.
bool chunkPaths(const std::uint8_t* chunk, std::size_t size, std::vector<std::string>& paths);

// The chunk with its paths replaced by these, and every other byte of it kept as it was; false, with
// the chunk unchanged, when it holds no list of paths or cannot hold these.
bool replaceChunkPaths(std::vector<std::uint8_t>& chunk, const std::vector<std::string>& paths);
