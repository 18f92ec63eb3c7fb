// Drumlet2's program chunk as the host reads it, through the engine's codec: plughost reads it to name
// the samples a chunk refers to, to say what of a later version's chunk Drumlet2 passes over, and to
// say why Drumlet2 refuses a chunk, which the plug-in itself can only answer with a 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plughost {

struct DrumletChunkLayout {
    std::vector<std::string> samplePaths;  // those read before a fault, if any
    int parameterValues = -1;              // the count of the parameter part; -1 without one
};

// Reads the chunk as Drumlet2 does. Empty when Drumlet2 takes it, otherwise why it does not, with a
// later version named where the chunk looks like one's (a part version above 1, a part of a tag not
// known here).
std::string readDrumletChunk(const std::vector<std::uint8_t>& chunk, DrumletChunkLayout& layout);

}  // namespace plughost
