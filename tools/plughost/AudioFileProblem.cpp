/*
 * Works out from a file's first bytes why it cannot be used as a sample, and puts that into a
 * short phrase. The overload that takes a path reads the head and passes it on to the other, which
 * matches the signatures of foreign formats first and then sends WAV and AIFF files to a walk over
 * their chunks. Each walk only gathers fields; they are judged after it, so the order of the
 * chunks does not matter. A chunk is called missing only when the walk is known to have covered
 * the whole file, otherwise the reason may stay empty.
 */
#include "tools/plughost/AudioFileProblem.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/File.h"

namespace plughost {

namespace {

// The bytes of the head, every read checked against its end.
struct Head {
    const std::uint8_t* data;
    std::size_t size;

    // Compares with what is left instead of adding, so that a large offset cannot wrap round: with
    // size 20 and at 12, 8 bytes are there and 9 are not.
    bool has(std::size_t at, std::size_t bytes) const { return at <= size && bytes <= size - at; }
    bool tagAt(std::size_t at, const char* tag) const { return has(at, 4) && std::memcmp(data + at, tag, 4) == 0; }
    // Neither this nor be checks the range; has or tagAt must have covered it first. The lowest
    // byte comes first, so 0x34 0x12 gives 0x1234.
    std::uint32_t le(std::size_t at, int bytes) const {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | data[at + i];
        return v;
    }
    std::uint32_t be(std::size_t at, int bytes) const {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | data[at + i];
        return v;
    }
};

std::string wavEncodingName(std::uint32_t tag) {
    switch (tag) {
        case 2: return "Microsoft ADPCM";
        case 6: return "A-law";
        case 7: return "mu-law";
        case 0x11: return "IMA ADPCM";
        case 0x31: return "GSM 6.10";
        case 0x50: return "MPEG";
        case 0x55: return "MP3";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "format 0x%04X", static_cast<unsigned>(tag));
            return text;
        }
    }
}

// For counts other than 1 and 2. Zero is kept apart because a conversion has no channel to work
// on, while three or more can be brought down to two.
AudioFileProblem channelsProblem(std::uint32_t channels) {
    if (channels == 0) return {"its header gives 0 channels", false};
    return {"it has " + std::to_string(channels) + " channels (one or two are read)", true, true};
}

// What the readers need of a WAV file: a format chunk of integer PCM (8 to 32 bits) or float (32 or
// 64 bits), one or two channels, a rate, and a data chunk holding at least one frame.
AudioFileProblem wavProblem(const Head& head, std::int64_t fileBytes) {
    bool haveFormat = false, haveData = false, walkedAll = false;
    std::uint32_t tag = 0, channels = 0, rate = 0, bits = 0;
    std::int64_t dataBytes = 0;
    // Past "RIFF", its size and "WAVE". Each round moves on by at least the 8 bytes of a chunk
    // header, so the walk ends even where sizes are 0.
    std::size_t at = 12;
    for (;;) {
        if (!head.has(at, 8)) {
            // No room for another chunk header. That means the end of the file only if the head is
            // the whole file and not just its beginning.
            walkedAll = static_cast<std::int64_t>(head.size) == fileBytes;
            break;
        }
        const std::uint32_t size = head.le(at + 4, 4);
        const std::size_t body = at + 8;
        if (head.tagAt(at, "fmt ") && head.has(body, 16)) {
            haveFormat = true;
            tag = head.le(body, 2);
            channels = head.le(body + 2, 2);
            rate = head.le(body + 4, 4);
            bits = head.le(body + 14, 2);
            // 0xFFFE marks the extensible format, whose real encoding stands in the first two
            // bytes of the sub-format, 24 bytes into the chunk. If the head stops short of it, the
            // tag stays 0xFFFE.
            if (tag == 0xFFFE && size >= 40 && head.has(body + 24, 2)) tag = head.le(body + 24, 2);
        } else if (head.tagAt(at, "data")) {
            haveData = true;
            // Measured against the file and not the head, as samples usually run on beyond the
            // head. A header promising 1000 bytes in a file that ends after 44 counts as 0.
            const std::int64_t there = fileBytes - static_cast<std::int64_t>(body);
            dataBytes = there < static_cast<std::int64_t>(size) ? there : static_cast<std::int64_t>(size);
        }
        // Chunks are padded to an even length: a body at 20 of 5 bytes puts the next chunk at 26.
        // The sum is made in 64 bits because a size near 4 GiB would wrap in 32.
        const std::uint64_t next = std::uint64_t(body) + size + (size & 1);
        if (next > head.size) {
            walkedAll = static_cast<std::int64_t>(next) >= fileBytes && static_cast<std::int64_t>(head.size) == fileBytes;
            break;
        }
        at = static_cast<std::size_t>(next);
    }
    if (!haveFormat) return {walkedAll ? "its WAV header has no format chunk" : "", false};
    // The encoding is judged before the width: an ADPCM file of 4-bit samples should be named as
    // ADPCM, not refused for its 4 bits.
    if (tag != 1 && tag != 3) return {"it is a WAV file of " + wavEncodingName(tag) + " samples"};
    if (channels != 1 && channels != 2) return channelsProblem(channels);
    if (tag == 1 && (bits < 8 || bits > 32)) return {"its samples are " + std::to_string(bits) + " bits wide"};
    if (tag == 3 && bits != 32 && bits != 64) return {"its float samples are " + std::to_string(bits) + " bits wide"};
    if (rate == 0) return {"its header gives a sample rate of 0", false};
    if (!haveData && walkedAll) return {"it has a header but no samples", false};
    // Less than one frame counts as nothing: two channels of 24 bits need 6 bytes. Widths are
    // rounded up to whole bytes, so 12 bits take 2.
    if (haveData && dataBytes < static_cast<std::int64_t>(channels * ((bits + 7) / 8)))
        return {"it holds no samples, only a header", false};
    return {};
}

// The same of an AIFF or AIFF-C file: uncompressed ("NONE", 8 to 32 bits) or "fl32"/"fl64".
AudioFileProblem aiffProblem(const Head& head, std::int64_t fileBytes, bool aifc) {
    bool haveCommon = false, haveSound = false, walkedAll = false;
    std::uint32_t channels = 0, frames = 0, bits = 0;
    // Plain AIFF has no compression field and keeps this "NONE". The fifth byte stays zero when
    // four are copied in, which strcmp needs.
    char compression[5] = "NONE";
    std::size_t at = 12;
    for (;;) {
        if (!head.has(at, 8)) {
            walkedAll = static_cast<std::int64_t>(head.size) == fileBytes;
            break;
        }
        const std::uint32_t size = head.be(at + 4, 4);
        const std::size_t body = at + 8;
        if (head.tagAt(at, "COMM") && head.has(body, 8)) {
            haveCommon = true;
            channels = head.be(body, 2);
            frames = head.be(body + 2, 4);
            bits = head.be(body + 6, 2);
            // AIFF-C puts the compression type after the 10 bytes of sample rate, hence 18 bytes
            // into the chunk.
            if (aifc && head.has(body + 18, 4)) std::memcpy(compression, head.data + body + 18, 4);
        } else if (head.tagAt(at, "SSND")) {
            haveSound = true;
        }
        const std::uint64_t next = std::uint64_t(body) + size + (size & 1);
        if (next > head.size) {
            walkedAll = static_cast<std::int64_t>(next) >= fileBytes && static_cast<std::int64_t>(head.size) == fileBytes;
            break;
        }
        at = static_cast<std::size_t>(next);
    }
    if (!haveCommon) return {walkedAll ? "its AIFF header has no COMM chunk" : "", false};
    // Makes "fl32" and "FL32" the same. A type that is refused is therefore shown in capitals too.
    for (char& c : compression)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const bool floats = std::strcmp(compression, "FL32") == 0 || std::strcmp(compression, "FL64") == 0;
    if (!floats && std::strcmp(compression, "NONE") != 0) {
        std::string shown(compression, 4);
        for (char& c : shown)
            if (c < 32 || c > 126) c = '?';
        return {"it is an AIFF-C file compressed as '" + shown + "'"};
    }
    if (channels != 1 && channels != 2) return channelsProblem(channels);
    if (!floats && (bits < 8 || bits > 32)) return {"its samples are " + std::to_string(bits) + " bits wide"};
    // A frame count of 0 is enough by itself, but a missing SSND chunk counts only if the whole
    // file was seen.
    if (frames == 0 || (!haveSound && walkedAll)) return {"it has a header but no samples", false};
    return {};
}

}  // namespace

AudioFileProblem audioFileProblem(const std::uint8_t* data, std::size_t headBytes, std::int64_t fileBytes) {
    const Head head{data, headBytes};
    if (fileBytes == 0) return {"the file is empty", false};
    if (head.tagAt(0, "fLaC")) return {"it is a FLAC file"};
    if (head.tagAt(0, "OggS")) return {"it is an Ogg file (Vorbis, Opus or FLAC)"};
    // Either an ID3 tag or a frame sync of eleven set bits: after 0xFF, a second byte of 0xFB
    // matches and 0x7B does not.
    if ((head.has(0, 3) && std::memcmp(data, "ID3", 3) == 0) || (head.has(0, 2) && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0))
        return {"it is an MP3 file"};
    static const std::uint8_t kWave64[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                             0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    if (head.has(0, 16) && std::memcmp(data, kWave64, 16) == 0) return {"it is a Wave64 (W64) file"};
    if (head.tagAt(0, "RF64") || head.tagAt(0, "BW64")) return {"it is an RF64 file"};
    if (head.tagAt(0, "caff")) return {"it is a Core Audio (CAF) file"};
    if (head.tagAt(0, ".snd")) return {"it is a Sun/NeXT (AU) file"};
    if (head.tagAt(0, "wvpk")) return {"it is a WavPack file"};
    if (head.tagAt(0, "MThd")) return {"it is a MIDI file, not audio", false};
    // RIFF is a container for other content as well, so the type at byte 8 decides; anything but
    // WAVE falls through to the last answer.
    if (head.tagAt(0, "RIFF") && head.tagAt(8, "WAVE")) return wavProblem(head, fileBytes);
    if (head.tagAt(0, "FORM") && (head.tagAt(8, "AIFF") || head.tagAt(8, "AIFC")))
        return aiffProblem(head, fileBytes, head.tagAt(8, "AIFC"));
    return {"it is neither a WAV nor an AIFF file"};
}

AudioFileProblem audioFileProblem(const std::string& path) {
    platform::File file;
    if (!file.open(path.c_str())) return {"it cannot be opened", false};
    const std::int64_t length = file.length();
    std::vector<std::uint8_t> head(static_cast<std::size_t>(length < (1 << 16) ? length : (1 << 16)));
    const std::int32_t got = head.empty() ? 0 : file.read(head.data(), static_cast<std::int32_t>(head.size()));
    // Cut to what was really read, so that the bounds checks never cover bytes the file did not
    // supply.
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return audioFileProblem(head.data(), head.size(), length);
}

}  // namespace plughost
