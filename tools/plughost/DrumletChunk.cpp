/*
 * Turns the codec's reading of a program chunk into one clause of English, or an empty string when
 * there is nothing to report. readDrumletChunk parses once, copies out the sample paths, and then
 * lets a fault, unknown trailing bytes or success decide the answer, in that order. The helpers
 * above it parse nothing further: they word the fault, part, number and path that the reading
 * carries.
 */
#include "tools/plughost/DrumletChunk.h"

#include "trigger/engine/TriggerChunkCodec.h"

namespace plughost {

namespace {

const char* partName(ChunkPart part) {
    switch (part) {
        case ChunkPart::record: return "program record";
        case ChunkPart::samplePart: return "sample part";
        case ChunkPart::parameterPart: return "parameter part";
        case ChunkPart::matchPart: return "fingerprint part";
    }
    // Reached only by a value outside the listed parts; without a default case, compilers can warn
    // when a new part is not named here.
    return "";
}

// Four bytes that read as a part's tag (letters, digits, spaces), shown as one.
bool looksLikeTag(const std::uint8_t* p, std::size_t left) {
    if (left < 4) return false;
    // Plain range comparisons keep the locale out of it, and a byte above 127 fails them whether
    // char is signed or not.
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(p[i]);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ')) return false;
    }
    return true;
}

std::string unknownPart(const std::uint8_t* p, std::size_t left, const char* after) {
    // With fewer than 4 bytes left there is no tag to quote, so the second wording is used.
    if (looksLikeTag(p, left))
        return std::string("after the ") + after + " comes a part this Drumlet2 does not know ('" +
               std::string(reinterpret_cast<const char*>(p), 4) + "', " + std::to_string(left) +
               " bytes), perhaps from a later version";
    return std::string("after the ") + after + " come " + std::to_string(left) + " bytes that are no part Drumlet2 knows";
}

std::string laterVersion(const char* part, std::uint64_t version) {
    if (version == 0) return std::string("its ") + part + " gives version 0, which no version of Drumlet2 wrote";
    return std::string("its ") + part + " is version " + std::to_string(version) +
           ", and this Drumlet2 reads version 1: a later version wrote it";
}

std::string faultText(const ChunkReading& reading) {
    // The reading counts paths from 0, the message from 1: path 0 is "sample 1".
    const std::string which = "the path of sample " + std::to_string(reading.path + 1);
    switch (reading.fault) {
        case ChunkFault::none: return "";
        case ChunkFault::shortRecord:
            return "it is " + std::to_string(reading.number) + " bytes, shorter than Drumlet2's 260-byte program record";
        case ChunkFault::partCut: return std::string("its ") + partName(reading.part) + " is cut short";
        case ChunkFault::partVersion: return laterVersion(partName(reading.part), reading.number);
        case ChunkFault::tooManySamples:
            return "its sample part counts " + std::to_string(reading.number) + " samples, and at most 9 fit";
        case ChunkFault::tooManyValues:
            return "its parameter part counts " + std::to_string(reading.number) + " values, and at most 64 are read";
        case ChunkFault::pathLength:
            return which + " is " + std::to_string(reading.number) + " bytes long (1 to 255 are read)";
        case ChunkFault::pathCut: return which + " is cut short";
        case ChunkFault::pathZero: return which + " holds a zero byte";
        case ChunkFault::matchSize:
            return "its fingerprint part gives a size of " + std::to_string(reading.number) + " bytes (1 to 4096 are read)";
    }
    return "";
}

}  // namespace

std::string readDrumletChunk(const std::vector<std::uint8_t>& chunk, DrumletChunkLayout& layout) {
    // A layout used before must not keep its old paths or count.
    layout = {};
    TriggerChunk parts;
    const ChunkReading reading = readTriggerChunk(chunk.data(), chunk.size(), parts);
    // Copied before the fault is looked at, so a refused chunk still names its samples; the length
    // is passed, so no terminator is needed.
    for (int k = 0; k < parts.pathCount; ++k) layout.samplePaths.emplace_back(parts.paths[k].text, parts.paths[k].length);
    if (reading.fault != ChunkFault::none) return faultText(reading);
    if (parts.tailBytes > 0) return unknownPart(parts.tail, parts.tailBytes, partName(parts.lastPart()));
    // Set on success only: after a fault or unknown bytes the count stays -1, even if a parameter
    // part was read.
    if (parts.hasParameterPart) layout.parameterValues = static_cast<int>(parts.valueCount);
    return "";
}

}  // namespace plughost
