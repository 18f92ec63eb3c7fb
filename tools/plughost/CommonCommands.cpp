/*
 * Turns command-line options into a plug-in that is ready to run, and refuses bad input with a
 * message on the way. openPlugin comes first: the other steps act on the plug-in it returns, and
 * sample pitches are worked out from the rate it set. Chunks, parameter values and samples are
 * then applied by separate calls. Chunk, audio and sample files pass one shared gate, which checks
 * a file's kind and size before its contents are read. A failure is printed where it is found or
 * handed back in an error string, and travels up as false or null.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/File.h"
#include "tools/plughost/AudioFileProblem.h"
#include "tools/plughost/AudioFiles.h"
#include "tools/plughost/Commands.h"
#include "tools/plughost/ParamValues.h"
#include "tools/plughost/DrumletChunk.h"
#include "tools/plughost/PluginSearch.h"
#include "trigger/engine/ProgramRecord.h"
#include "trigger/engine/TriggerChunkCodec.h"
#include "trigger/samples/SamplePitch.h"
#include "trigger/samples/VelocitySplits.h"

namespace plughost {

int usageError(const std::string& message) {
    std::fprintf(stderr, "plughost: %s\n", message.c_str());
    // Callers here that return false or null use only the printing and drop this status.
    return 2;
}

std::unique_ptr<Plugin> openPlugin(const std::string& given, const Options& options) {
    std::vector<std::string> searched;
    // An empty result means not found; searched then holds the folders to name in the message.
    const std::string path = findPlugin(given, PluginSearchPlaces::fromEnvironment(), &searched);
    if (path.empty()) {
        std::string folders;
        for (const std::string& folder : searched) folders += (folders.empty() ? "" : ", ") + folder;
        std::fprintf(stderr, "plughost: cannot find %s: it is not in the working folder, nor in %s or their subfolders\n",
                     given.c_str(), folders.c_str());
        return nullptr;
    }
    std::error_code failed;
    // Caught before the loader sees it, so that the message can name the formats that do work.
    // Both tests are needed: a plain file that merely ends in .lv2 goes on to Plugin::load. The
    // error_code overload keeps a failing lookup from throwing.
    if (std::filesystem::path(path).extension() == ".lv2" && std::filesystem::is_directory(path, failed)) {
        std::fprintf(stderr,
                     "plughost: %s is an LV2 bundle, and plughost hosts VST 2.x, VST 3 and CLAP plug-ins: give the "
                     "plug-in's VST 2.x file (Drumlet2.so), its VST 3 bundle (Drumlet2.vst3) or its CLAP file "
                     "(Drumlet2.clap), or use an LV2 host (lv2apply, Ardour) for the bundle\n",
                     path.c_str());
        return nullptr;
    }
    std::string error;
    auto plugin = Plugin::load(path, &error);
    if (!plugin) {
        std::fprintf(stderr, "plughost: %s\n", error.c_str());
        return nullptr;
    }
    double rate = 44100.0;
    // The range is written as a negated "inside" test so that a NaN, for which every comparison is
    // false, is refused too. Without the option the rate stays 44100.
    if (options.has("rate") && (!parseDouble(options.get("rate"), rate) || !(rate >= 1000.0 && rate <= 768000.0))) {
        usageError("--rate must be a sample rate in Hz");
        return nullptr;
    }
    long block = 512;
    if (options.has("block") && (!parseInt(options.get("block"), block) || block < 1 || block > 65536)) {
        usageError("--block must be 1 to 65536 frames");
        return nullptr;
    }
    // Set before the plug-in is handed out, so that callers find the rate and block size in place.
    // On the failed returns above, the unique_ptr has already disposed of the loaded plug-in.
    plugin->setSampleRate(static_cast<float>(rate));
    plugin->setBlockSize(static_cast<int32>(block));
    return plugin;
}

namespace {

// The gate for input files. On success the file is left open for the caller; on failure error
// holds the message. The limit is inclusive: with 16 MiB, a file of 16777216 bytes passes and one
// of 16777217 is refused.
bool openInputFile(const std::string& path, std::int64_t maxBytes, const char* kind, platform::File& file,
                   std::string& error) {
    std::error_code failed;
    const auto status = std::filesystem::status(path, failed);
    // A path that does not exist is let through here, so that the failing open below reports it as
    // "cannot read" rather than as the wrong kind of file.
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

}  // namespace

bool checkInputFile(const std::string& path, std::int64_t maxBytes, const char* kind, std::string& error) {
    platform::File file;
    // Nothing is kept from the open file, so a caller that wants the contents opens the path
    // again.
    return openInputFile(path, maxBytes, kind, file, error);
}

bool readAudioOption(const Options& options, const char* name, Audio& audio, std::string& error) {
    const std::string path = options.get(name);
    // The check has to stand first: the || stops there, and readInputAudio never gets to open a
    // pipe or an oversized file. Whichever of the two fails has filled error.
    if (!checkInputFile(path, kMaxAudioFileBytes, "an audio file", error) ||
        !readInputAudio(path, audio, options.has("strict"), &error))
        return false;
    if (audio.channels.empty() || audio.frames() == 0) {
        error = path + " holds no audio";
        return false;
    }
    return true;
}

bool readInputFile(const std::string& path, std::int64_t maxBytes, const char* kind, std::vector<std::uint8_t>& bytes,
                   std::string& error) {
    platform::File file;
    if (!openInputFile(path, maxBytes, kind, file, error)) return false;
    // No more than the length checked above, even when the file grows while it is read.
    bytes.assign(static_cast<std::size_t>(file.length()), 0);
    std::size_t got = 0;
    while (got < bytes.size()) {
        // A read may give fewer bytes than asked for, so the loop goes on from what it got. The
        // cap of 1 MiB per call also keeps the count within 32 bits: a file of 2.5 MiB takes three
        // reads when each is filled.
        const std::int32_t n = file.read(bytes.data() + got, static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - got, 1 << 20)));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Drops the zeros left at the end when the file gave less than its length promised.
    bytes.resize(got);
    return true;
}

namespace {

// A path as a POSIX shell reads it whole, for the commands plughost proposes.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    // Nothing is special between single quotes except the quote itself, so each one closes the
    // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A sample file read as Drumlet2 reads it: its rate, or false with what is wrong with it and what to do.
bool readSampleRate(const std::string& path, double& rate, std::string& error) {
    Audio audio;
    std::string refused;
    AudioFileProblem problem;
    if (!readAudioFile(path, audio, &refused)) {
        problem = audioFileProblem(path);
        // audioFileProblem looks at the file on its own and may find nothing to name; the message
        // still needs a reason.
        if (problem.reason.empty()) problem.reason = "the readers refuse it (it may be cut short or damaged)";
    } else if (audio.frames() == 0) {
        problem = {"it holds no samples, only a header", false};
    } else {
        // rate is written on this path only; after a failure it keeps the caller's value.
        rate = audio.sampleRate;
        return true;
    }
    error = problem.reason;
    // Advice on converting is added only where a conversion would help; a file with a header and
    // no samples ends here.
    if (!problem.convertible) return false;
    // A converted copy beside it, named after it.
    const std::filesystem::path from(path);
    // The proposed name must differ from the source, or sox would be told to write over its own
    // input. So kick.flac gives kick.wav, while kick.wav gives kick-pcm.wav. With too many
    // channels the name becomes kick-stereo.wav whatever the extension was.
    std::filesystem::path to = from;
    to.replace_extension(".wav");
    if (problem.tooManyChannels)
        to.replace_filename(from.stem().string() + "-stereo.wav");
    else if (to == from)
        to.replace_filename(from.stem().string() + "-pcm.wav");
    error += ". Samples are read from WAV and AIFF files (integer or float samples, one or two channels): convert "
             "it with sox, for example sox " + shellQuoted(from.string()) + " " + shellQuoted(to.string()) +
             (problem.tooManyChannels ? " remix 1 2 (the first two channels)" : "");
    return false;
}

// What the paths a chunk gave the plug-in lead to. The chunk keeps paths, not samples, so a chunk
// from another machine or a moved session may name files that are not there; their slots play
// silence. Each is named; strict makes that a failure.
bool reportChunkSamples(const std::string& chunkPath, const std::vector<std::string>& samplePaths, bool strict) {
    // The loop does not stop at the first bad path, so one run names each of them.
    int unusable = 0;
    for (size_t k = 0; k < samplePaths.size(); ++k) {
        const std::string& path = samplePaths[k];
        std::error_code failed;
        std::string problem;
        double rate = 0.0;
        if (!std::filesystem::exists(path, failed))
            problem = "is missing";
        else if (std::string why; !readSampleRate(path, rate, why))
            problem = "cannot be used: " + why;
        else
            continue;
        ++unusable;
        std::fprintf(stderr, "plughost: %s%s: sample %zu%s: %s %s\n", strict ? "" : "warning: ", chunkPath.c_str(), k + 1,
                     strict ? "" : " plays silence", path.c_str(), problem.c_str());
    }
    if (unusable == 0) return true;
    std::fprintf(stderr,
                 "plughost: the chunk keeps the samples' paths, not the samples: put the files back there, or give "
                 "them again with --sample\n");
    if (strict) std::fprintf(stderr, "plughost: --strict: %d sample%s of %s cannot be played\n", unusable,
                             unusable == 1 ? "" : "s", chunkPath.c_str());
    // Without strict the messages are warnings and the load still counts as a success.
    return !strict;
}

}  // namespace

bool loadChunkFile(Plugin& plugin, const std::string& path, bool program, bool strict, std::size_t* loadedBytes) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!readInputFile(path, kMaxChunkFileBytes, "a chunk", bytes, error)) {
        usageError(error);
        return false;
    }
    const bool drumlet = plugin.effectName() == "Drumlet2";
    DrumletChunkLayout layout;
    // Read before the plug-in is offered the chunk, but used only if it refuses. The plug-in gives
    // no reason itself, and the layout read here is what can explain it.
    const std::string why = drumlet ? readDrumletChunk(bytes, layout) : "";
    if (!plugin.setChunk(bytes, program)) {
        std::string reason = why;
        // With no known layout, the two sizes are the best hint: a large difference suggests a
        // chunk made by another plug-in.
        if (reason.empty())
            reason = "it is " + std::to_string(bytes.size()) + " bytes, and the plug-in's own chunk is " +
                     std::to_string(plugin.getChunk(program).size()) + " bytes";
        std::fprintf(stderr, "plughost: the plug-in refused the chunk in %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    // Filled as soon as the plug-in has taken the chunk, so it is set even when strict then fails
    // the load over a sample.
    if (loadedBytes) *loadedBytes = bytes.size();
    if (!drumlet) return true;
    // A later version's chunk may hold values for parameters this one lacks; the plug-in passes
    // them over, and says nothing.
    const int known = plugin.numParams() - kRecordParamCount;
    if (layout.parameterValues > known)
        std::fprintf(stderr,
                     "plughost: %s: loaded as far as this Drumlet2 understands it: its parameter part holds %d values, "
                     "and the %d after the first %d (from a later version) are passed over\n",
                     path.c_str(), layout.parameterValues, layout.parameterValues - known, known);
    // The chunk is already in the plug-in by now; a strict failure does not take it out again.
    return reportChunkSamples(path, layout.samplePaths, strict);
}

bool applyChunkOptions(Plugin& plugin, const Options& options) {
    // The bank chunk goes first, so that a program chunk given with it is applied on top. The
    // first letter of the name tells the two apart.
    for (const char* name : {"chunk", "program-chunk"})
        if (options.has(name) && !loadChunkFile(plugin, options.get(name), name[0] == 'p', options.has("strict")))
            return false;
    return true;
}

bool inputRateMatches(const std::string& inputPath, double inputRate, double renderRate) {
    // The tolerance is relative, one part in a million: at 48000 Hz a difference up to 0.048 Hz
    // passes, which covers rounding in a rate but no real mismatch.
    if (std::fabs(inputRate - renderRate) <= 1e-6 * renderRate) return true;
    // A 48000 Hz file rendered at 44100 gives 1.09: the same frames last longer and sound lower.
    // Below 1 it is the reverse.
    const double ratio = inputRate / renderRate;
    char times[32];
    std::snprintf(times, sizeof times, "%.2f", ratio);
    const std::string hz = std::to_string(std::llround(renderRate));
    usageError(inputPath + " is at " + std::to_string(std::llround(inputRate)) + " Hz; played at --rate " + hz +
               " it would come out " + times + " times as long and " + (ratio > 1.0 ? "lower" : "higher") +
               ". plughost does not convert rates: leave out --rate to render at the file's own rate, or convert the "
               "file first, for example sox " + shellQuoted(inputPath) + " -r " + hz + " converted.wav");
    return false;
}

bool applySets(Plugin& plugin, const Options& options) {
    for (const std::string& assignment : options.all("set")) {
        // Split at the last equals sign, so a parameter name may contain one: A=B=0.5 sets A=B to
        // 0.5. The value cannot.
        const size_t equals = assignment.rfind('=');
        if (equals == std::string::npos) {
            usageError("--set needs NAME_OR_INDEX=VALUE, got " + assignment);
            return false;
        }
        const std::string name = assignment.substr(0, equals);
        const int index = plugin.findParam(name);
        if (index < 0) {
            usageError("no parameter called " + name);
            return false;
        }
        float value = 0.0f;
        std::string error;
        if (!readParamValue(plugin, index, assignment.substr(equals + 1), value, error)) {
            usageError(error);
            return false;
        }
        // Applied one by one, so assignments before a bad one have already taken effect when false
        // is returned.
        plugin.setParam(index, value);
    }
    return true;
}

// Each sample's "Sample Pitch" as the plug-in sets it when it loads a file itself, for the file's rate
// and the host's: each slot selected in turn with "Sample Select", then the selection as it was.
static void setSamplePitches(Plugin& plugin, const std::vector<double>& rates) {
    const int select = plugin.findParam("Sample Select");
    const int pitch = plugin.findParam("Sample Pitch");
    if (select < 0 || pitch < 0) return;
    const float selected = plugin.getParam(select);
    for (size_t k = 0; k < rates.size(); ++k) {
        // The slot number as a 0 to 1 parameter value: with nine slots, index 2 is 2/8 = 0.25. It
        // stays within 1 because applySampleOptions has refused more files than there are slots.
        // The selection must be set before the pitch, which applies to the selected slot.
        plugin.setParam(select, static_cast<float>(k) / static_cast<float>(kSlotCount - 1));
        plugin.setParam(pitch, pitchForRate(rates[k], plugin.sampleRate));
    }
    plugin.setParam(select, selected);
}

// Drumlet2 keeps its samples as file paths in the sample part of its program chunk, so the paths of
// --sample are handed over in that form: the plug-in's own chunk with these paths in its sample part.
// The record's velocity splits become those that loading the files one after another gives, as in
// the editor, and so do their pitches; the rest of the record stays, and so does what follows the
// sample part (the parameters the record has no room for).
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
    const std::vector<std::uint8_t> own = plugin.getChunk(true);
    TriggerChunk chunk;
    // The record is copied out as a ProgramRecord just below, so a chunk with a record of another
    // size must not get past this point.
    if (readTriggerChunk(own.data(), own.size(), chunk).fault != ChunkFault::none || chunk.recordBytes != kChunkRecordBytes) {
        usageError("the plug-in's program chunk cannot hold samples");
        return false;
    }
    ProgramRecord record;
    std::memcpy(&record, chunk.record, sizeof record);
    // Replays adding the files one at a time: n is the count after each addition, and the n - 1
    // splits between them are each reworked from their previous value. Three files give the (i, n)
    // steps (0, 2), (0, 3), (1, 3), and the order matters because each result feeds the next. A
    // single file changes no split.
    for (int n = 1; n <= static_cast<int>(paths.size()); ++n)
        for (int i = 0; i <= n - 2; ++i) record.velocitySplits[i] = splitAfterAdding(record.velocitySplits[i], i, n);
    // The chunk only points at the record, so record must live until triggerChunkBytes has run.
    chunk.record = reinterpret_cast<const std::uint8_t*>(&record);
    chunk.hasSamplePart = true;

    std::vector<std::string> absolute;
    std::vector<double> rates;
    // Each file is checked before the plug-in is touched, so one bad sample leaves its program as
    // it was.
    for (const std::string& given : paths) {
        std::string error;
        double rate = 0.0;
        if (!checkInputFile(given, kMaxAudioFileBytes, "a sample", error)) {
            usageError(error);
            return false;
        }
        if (!readSampleRate(given, rate, error)) {
            usageError("cannot use the sample " + given + ": " + error);
            return false;
        }
        rates.push_back(rate);
        std::error_code failed;
        // The plug-in is given a path and not the samples, so the path must not depend on the
        // folder plughost was started in. The length limit below therefore applies to this full
        // path, not to what was typed.
        const std::string path = std::filesystem::absolute(given, failed).string();
        if (failed) {
            usageError("cannot read " + given);
            return false;
        }
        if (path.size() > kMostPathBytes || path.find('\0') != std::string::npos) {
            usageError(given + ": the path must be at most 255 bytes");
            return false;
        }
        absolute.push_back(path);
    }
    chunk.pathCount = static_cast<int>(absolute.size());
    // Done in a loop of its own, once absolute is complete: a push_back can move the strings, and
    // the addresses taken here would then point at freed storage.
    for (size_t k = 0; k < absolute.size(); ++k)
        chunk.paths[k] = {absolute[k].data(), static_cast<std::uint32_t>(absolute[k].size())};
    const std::vector<std::uint8_t> bytes = triggerChunkBytes(chunk);
    if (bytes.empty() || !plugin.setChunk(bytes, true)) {
        usageError("the plug-in refused the samples");
        return false;
    }
    // Comes after setChunk, because the chunk was built from the plug-in's earlier state and would
    // otherwise be laid over the new pitches.
    setSamplePitches(plugin, rates);
    return true;
}

}  // namespace plughost
