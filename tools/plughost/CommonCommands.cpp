#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/File.h"
#include "tools/plughost/Commands.h"
#include "trigger/engine/ProgramRecord.h"
#include "trigger/samples/VelocitySplits.h"

namespace plughost {

int usageError(const std::string& message) {
    std::fprintf(stderr, "plughost: %s\n", message.c_str());
    return 2;
}

std::unique_ptr<Plugin> openPlugin(const std::string& path, const Options& options) {
    std::string error;
    auto plugin = Plugin::load(path, &error);
    if (!plugin) {
        std::fprintf(stderr, "plughost: %s\n", error.c_str());
        return nullptr;
    }
    double rate = 44100.0;
    if (options.has("rate") && (!parseDouble(options.get("rate"), rate) || !(rate >= 1000.0 && rate <= 768000.0))) {
        usageError("--rate must be a sample rate in Hz");
        return nullptr;
    }
    long block = 512;
    if (options.has("block") && (!parseInt(options.get("block"), block) || block < 1 || block > 65536)) {
        usageError("--block must be 1 to 65536 frames");
        return nullptr;
    }
    plugin->setSampleRate(static_cast<float>(rate));
    plugin->setBlockSize(static_cast<int32>(block));
    return plugin;
}

namespace {

bool openInputFile(const std::string& path, std::int64_t maxBytes, const char* kind, platform::File& file,
                   std::string& error) {
    std::error_code failed;
    const auto status = std::filesystem::status(path, failed);
    if (!failed && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = path + " is not a regular file";
        return false;
    }
    // The file itself refuses anything but a regular file too, should the path change meanwhile.
    if (!file.open(path.c_str())) {
        error = "cannot read " + path;
        return false;
    }
    if (file.length() > maxBytes) {
        error = path + " is " + std::to_string(file.length()) + " bytes, too large for " + kind + " (at most " +
                std::to_string(maxBytes) + " bytes)";
        file.close();
        return false;
    }
    return true;
}

void put32(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

bool checkInputFile(const std::string& path, std::int64_t maxBytes, const char* kind, std::string& error) {
    platform::File file;
    return openInputFile(path, maxBytes, kind, file, error);
}

bool readInputFile(const std::string& path, std::int64_t maxBytes, const char* kind, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
    platform::File file;
    if (!openInputFile(path, maxBytes, kind, file, error)) return false;
    // No more than the length checked above, even when the file grows while it is read.
    bytes.assign(static_cast<std::size_t>(file.length()), 0);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::int32_t n = file.read(bytes.data() + got, static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - got, 1 << 20)));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return true;
}

bool applyChunkOptions(Plugin& plugin, const Options& options) {
    for (const char* name : {"chunk", "program-chunk"}) {
        if (!options.has(name)) continue;
        const std::string path = options.get(name);
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!readInputFile(path, kMaxChunkFileBytes, "a chunk", bytes, error)) {
            usageError(error);
            return false;
        }
        if (!plugin.setChunk(bytes, name[0] == 'p')) {
            std::fprintf(stderr, "plughost: the plug-in refused the chunk in %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

bool applySets(Plugin& plugin, const Options& options) {
    for (const std::string& assignment : options.all("set")) {
        const size_t equals = assignment.rfind('=');
        if (equals == std::string::npos) {
            usageError("--set needs NAME_OR_INDEX=VALUE, got " + assignment);
            return false;
        }
        const std::string name = assignment.substr(0, equals);
        const int index = plugin.findParam(name);
        double value = 0;
        if (index < 0) {
            usageError("no parameter called " + name);
            return false;
        }
        if (!parseDouble(assignment.substr(equals + 1), value) || !(value >= 0.0 && value <= 1.0)) {
            usageError("the value of " + name + " must be a number from 0 to 1");
            return false;
        }
        plugin.setParam(index, static_cast<float>(value));
    }
    return true;
}

// What a chunk holds after its sample part; nothing when it has no well-formed one.
static std::vector<std::uint8_t> afterSamplePart(const std::vector<std::uint8_t>& chunk) {
    const auto get32 = [&](size_t at) {
        return std::uint32_t(chunk[at]) | std::uint32_t(chunk[at + 1]) << 8 | std::uint32_t(chunk[at + 2]) << 16 |
               std::uint32_t(chunk[at + 3]) << 24;
    };
    size_t at = sizeof(ProgramRecord);
    if (chunk.size() < at + 12 || std::memcmp(chunk.data() + at, "DRSP", 4) != 0) return {};
    const std::uint32_t count = get32(at + 8);
    at += 12;
    for (std::uint32_t k = 0; k < count && k < kSlotCount; ++k) {
        if (chunk.size() - at < 4) return {};
        const std::uint32_t length = get32(at);
        if (chunk.size() - at - 4 < length) return {};
        at += 4 + length;
    }
    return std::vector<std::uint8_t>(chunk.begin() + static_cast<std::ptrdiff_t>(at), chunk.end());
}

// Drumlet2 keeps its samples as file paths after its program record in the program chunk, so the
// paths of --sample are handed over in that form: the current record, "DRSP", version 1, the count,
// then each path's length and bytes. The record's velocity splits become those that loading the
// files one after another gives, as in the editor; the rest of the record stays, and so does what
// follows the plug-in's own sample part (the parameters the record has no room for).
bool applySampleOptions(Plugin& plugin, const Options& options) {
    const std::vector<std::string> paths = options.all("sample");
    if (paths.empty()) return true;
    if (plugin.effectName() != "Drumlet2") {
        usageError("--sample is for Drumlet2 only");
        return false;
    }
    if (paths.size() > kSlotCount) {
        usageError("at most nine --sample files");
        return false;
    }
    std::vector<std::uint8_t> chunk = plugin.getChunk(true);
    if (chunk.size() < sizeof(ProgramRecord)) {
        usageError("the plug-in's program chunk is too short to hold samples");
        return false;
    }
    const std::vector<std::uint8_t> rest = afterSamplePart(chunk);
    chunk.resize(sizeof(ProgramRecord));
    float splits[kSplitCount];
    std::memcpy(splits, chunk.data() + offsetof(ProgramRecord, velocitySplits), sizeof splits);
    for (int n = 1; n <= static_cast<int>(paths.size()); ++n)
        for (int i = 0; i <= n - 2; ++i) splits[i] = splitAfterAdding(splits[i], i, n);
    std::memcpy(chunk.data() + offsetof(ProgramRecord, velocitySplits), splits, sizeof splits);
    chunk.insert(chunk.end(), {'D', 'R', 'S', 'P'});
    put32(chunk, 1);
    put32(chunk, static_cast<std::uint32_t>(paths.size()));
    for (const std::string& given : paths) {
        std::string error;
        if (!checkInputFile(given, kMaxAudioFileBytes, "a sample", error)) {
            usageError(error);
            return false;
        }
        std::error_code failed;
        const std::string path = std::filesystem::absolute(given, failed).string();
        if (failed) {
            usageError("cannot read " + given);
            return false;
        }
        if (path.size() > 255 || path.find('\0') != std::string::npos) {
            usageError(given + ": the path must be at most 255 bytes");
            return false;
        }
        put32(chunk, static_cast<std::uint32_t>(path.size()));
        chunk.insert(chunk.end(), path.begin(), path.end());
    }
    chunk.insert(chunk.end(), rest.begin(), rest.end());
    if (!plugin.setChunk(chunk, true)) {
        usageError("the plug-in refused the samples");
        return false;
    }
    return true;
}

}  // namespace plughost
