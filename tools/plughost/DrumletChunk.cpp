#include "tools/plughost/DrumletChunk.h"

#include <cstring>

namespace plughost {

namespace {

constexpr std::size_t kRecordBytes = 260;
constexpr std::size_t kOlderRecordBytes = 252;
constexpr std::uint32_t kMaxSamples = 9;
constexpr std::uint32_t kMaxPathBytes = 255;
constexpr std::uint32_t kMaxParameterValues = 64;

std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Four bytes that read as a part's tag (letters, digits, spaces), shown as one.
bool looksLikeTag(const std::uint8_t* p, std::size_t left) {
    if (left < 4) return false;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(p[i]);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ')) return false;
    }
    return true;
}

std::string unknownPart(const std::uint8_t* p, std::size_t left, const char* after) {
    if (looksLikeTag(p, left))
        return std::string("after the ") + after + " comes a part this Drumlet2 does not know ('" +
               std::string(reinterpret_cast<const char*>(p), 4) + "', " + std::to_string(left) +
               " bytes), perhaps from a later version";
    return std::string("after the ") + after + " come " + std::to_string(left) + " bytes that are no part Drumlet2 knows";
}

std::string laterVersion(const char* part, std::uint32_t version) {
    if (version == 0) return std::string("its ") + part + " gives version 0, which no version of Drumlet2 wrote";
    return std::string("its ") + part + " is version " + std::to_string(version) +
           ", and this Drumlet2 reads version 1: a later version wrote it";
}

}  // namespace

std::string readDrumletChunk(const std::vector<std::uint8_t>& chunk, DrumletChunkLayout& layout) {
    layout = {};
    const std::size_t size = chunk.size();
    const std::uint8_t* p = chunk.data();
    if (size == kRecordBytes || size == kOlderRecordBytes) return "";
    if (size < kRecordBytes)
        return "it is " + std::to_string(size) + " bytes, shorter than Drumlet2's 260-byte program record";

    std::size_t at = kRecordBytes;
    if (size - at < 4 || std::memcmp(p + at, "DRSP", 4) != 0) return unknownPart(p + at, size - at, "program record");
    if (size - at < 12) return "its sample part is cut short";
    if (const std::uint32_t version = get32(p + at + 4); version != 1) return laterVersion("sample part", version);
    const std::uint32_t count = get32(p + at + 8);
    if (count > kMaxSamples)
        return "its sample part counts " + std::to_string(count) + " samples, and at most 9 fit";
    at += 12;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::string which = "the path of sample " + std::to_string(k + 1);
        if (size - at < 4) return which + " is cut short";
        const std::uint32_t length = get32(p + at);
        at += 4;
        if (length == 0 || length > kMaxPathBytes)
            return which + " is " + std::to_string(length) + " bytes long (1 to 255 are read)";
        if (size - at < length) return which + " is cut short";
        if (std::memchr(p + at, 0, length)) return which + " holds a zero byte";
        layout.samplePaths.emplace_back(reinterpret_cast<const char*>(p + at), length);
        at += length;
    }
    layout.samplePartEnd = at;
    if (at == size) return "";

    if (size - at < 4 || std::memcmp(p + at, "DRPX", 4) != 0) return unknownPart(p + at, size - at, "sample part");
    if (size - at < 12) return "its parameter part is cut short";
    if (const std::uint32_t version = get32(p + at + 4); version != 1) return laterVersion("parameter part", version);
    const std::uint32_t values = get32(p + at + 8);
    if (values > kMaxParameterValues)
        return "its parameter part counts " + std::to_string(values) + " values, and at most 64 are read";
    const std::size_t end = at + 12 + 4 * std::size_t{values};
    if (end > size) return "its parameter part is cut short";
    if (end < size) return unknownPart(p + end, size - end, "parameter part");
    layout.parameterValues = static_cast<int>(values);
    return "";
}

}  // namespace plughost
