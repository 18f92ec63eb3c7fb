#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/Terminal.h"
#include "tools/plughost/AudioFiles.h"
#include "tools/plughost/Commands.h"
#include "tools/plughost/MidiFile.h"
#include "tools/plughost/ProgressLine.h"
#include "tools/plughost/WholeFile.h"

namespace plughost {

namespace {

// The MIDI messages of --note and --midi, in the order they are due, with their frames.
struct FramedMidi {
    long long frame;
    SentMidi event;
};

bool collectMidi(const Options& options, double sampleRate, std::vector<FramedMidi>& out) {
    std::vector<TimedMidi> messages;
    std::string error;
    for (const std::string& path : options.all("midi")) {
        std::vector<std::uint8_t> bytes;
        std::vector<TimedMidi> fromFile;
        MidiTrackCount tracks;
        if (!readInputFile(path, kMaxMidiFileBytes, "a MIDI file", bytes, error)) {
            usageError(error);
            return false;
        }
        if (!readMidiFile(bytes, fromFile, &error, &tracks)) {
            usageError(path + ": " + error);
            return false;
        }
        if (tracks.held < tracks.declared) {
            const std::string cut = path + " is cut short: its header declares " + std::to_string(tracks.declared) +
                                    (tracks.declared == 1 ? " track" : " tracks") + ", it holds " +
                                    std::to_string(tracks.held);
            if (options.has("strict")) {
                usageError(cut + " (refused with --strict)");
                return false;
            }
            std::fprintf(stderr, "plughost: warning: %s; those are read\n", cut.c_str());
        }
        messages.insert(messages.end(), fromFile.begin(), fromFile.end());
    }
    std::vector<TimedMidi> notes;
    for (const std::string& text : options.all("note")) {
        if (!parseNoteOption(text, notes, &error)) {
            usageError(error);
            return false;
        }
    }
    messages.insert(messages.end(), notes.begin(), notes.end());
    for (const TimedMidi& m : messages) {
        FramedMidi framed{std::llround(m.seconds * sampleRate), {}};
        for (int i = 0; i < 3; ++i) framed.event.bytes[i] = m.bytes[i];
        out.push_back(framed);
    }
    // A note off due at the same frame as a note on goes first, so that a note repeated without a
    // gap sounds again; otherwise the files' order and the options' order stand.
    auto isNoteOff = [](const SentMidi& e) {
        const int status = e.bytes[0] & 0xF0;
        return status == 0x80 || (status == 0x90 && e.bytes[2] == 0);
    };
    std::stable_sort(out.begin(), out.end(), [&](const FramedMidi& a, const FramedMidi& b) {
        if (a.frame != b.frame) return a.frame < b.frame;
        return isNoteOff(a.event) && !isNoteOff(b.event);
    });
    return true;
}

// --hits-out asks for the hits a trigger sends as notes; with its "Hit Note" off it sends none, and
// the file holds the tempo alone. That is said, with the setting that sends them.
void warnWithoutHitNotes(Plugin& plugin, const std::string& hitsPath) {
    const int hitNote = plugin.findParam("Hit Note");
    if (hitNote < 0 || plugin.paramDisplay(hitNote) != "off") return;
    std::fprintf(stderr,
                 "plughost: --hits-out: \"Hit Note\" is off, so the plug-in sends no hits and %s will hold the tempo "
                 "alone; --set \"Hit Note=0.2890625\" sends them as note 36 (C1)\n",
                 hitsPath.c_str());
}

}  // namespace

// render writes the output to --out; bench times the same processing instead, --repeat times over.
int renderOrTime(int argc, char** argv, bool timing) {
    const char* command = timing ? "bench" : "render";
    Options options(argc, argv, 3, {"raw-latency", "strict"});
    if (!options.ok()) return usageError(options.errorText());
    if (auto name = options.unknown({"in", timing ? "repeat" : "out", "set", "rate", "block", "tempo", "start", "seconds",
                                     "chunk", "program-chunk", "note", "midi", "sample", "raw-latency", "strict",
                                     "key", timing ? "repeat" : "hits-out"});
        !name.empty())
        return usageError("unknown option --" + name);
    if (!timing && !options.has("out")) return usageError("render needs --out OUT.wav");
    long repeat = 1;
    if (timing && options.has("repeat") && (!parseInt(options.get("repeat"), repeat) || repeat < 1 || repeat > 100000))
        return usageError("--repeat must be 1 to 100000");
    // Instruments need no input: --seconds alone gives the length, and the inputs get silence.
    if (!options.has("in") && !options.has("seconds"))
        return usageError(std::string(command) + " needs --in IN.wav or --seconds S");
    double tempo = 120.0, startPosition = 0.0, seconds = 0.0;
    if (options.has("tempo") && (!parseDouble(options.get("tempo"), tempo) || !(tempo > 0.0 && tempo <= 1000.0)))
        return usageError("--tempo must be beats per minute, above 0 and at most 1000");
    if (options.has("start") &&
        (!parseDouble(options.get("start"), startPosition) || !(std::fabs(startPosition) <= 1.0e7)))
        return usageError("--start must be a song position in quarter notes");
    if (options.has("seconds") && (!parseDouble(options.get("seconds"), seconds) || !(seconds > 0.0 && seconds <= 86400.0)))
        return usageError("--seconds must be a length above 0 and at most 86400");

    Audio input;
    std::string error;
    if (options.has("in") && !readAudioOption(options, "in", input, error)) return usageError(error);
    Audio key;
    if (options.has("key") && !readAudioOption(options, "key", key, error)) return usageError(error);

    auto plugin = openPlugin(argv[2], options);
    if (!plugin) return 1;
    if (!options.has("rate") && options.has("in")) plugin->setSampleRate(static_cast<float>(input.sampleRate));
    if (options.has("rate") && options.has("in") && !inputRateMatches(options.get("in"), input.sampleRate, plugin->sampleRate))
        return 2;
    if (options.has("key")) {
        // The key plays beside the input, at the same rate, from the first frame on.
        if (!inputRateMatches(options.get("key"), key.sampleRate, plugin->sampleRate)) return 2;
        if (plugin->keyInputChannels() == 0) {
            std::fprintf(stderr,
                         "%s has no key input: a VST 2.x plug-in keeps its two inputs; Drumlet2's CLAP file "
                         "and VST 3 bundle have one\n",
                         argv[2]);
            return 2;
        }
        plugin->routeKey(key.channels);
    }
    // The chunk first, so that --set changes what it holds.
    if (!applyChunkOptions(*plugin, options)) return 1;
    if (!applySampleOptions(*plugin, options)) return 2;
    if (!applySets(*plugin, options)) return 2;
    if (!timing && options.has("hits-out")) warnWithoutHitNotes(*plugin, options.get("hits-out"));
    std::vector<FramedMidi> midi;
    if (!collectMidi(options, plugin->sampleRate, midi)) return 2;
    plugin->transport.tempo = tempo;
    plugin->transport.locate(startPosition, plugin->sampleRate);

    // --seconds cuts the input or pads it with silence.
    const size_t frames = options.has("seconds")
                              ? std::max<size_t>(1, static_cast<size_t>(std::llround(seconds * plugin->sampleRate)))
                              : input.frames();
    // The output's sizes are 32-bit fields.
    if (!timing && frames > kMaxStereoFloatWavFrames)
        return usageError("the render would be longer than a WAV file can hold (at most " +
                          std::to_string(kMaxStereoFloatWavFrames) + " frames)");
    // Before the work, that its results have a place to go.
    if (!timing && (!checkOutputPlace(options.get("out"), floatWavBytes(2, frames), error) ||
                    (options.has("hits-out") && !checkOutputPlace(options.get("hits-out"), 0, error))))
        return usageError(error);
    const int32 block = plugin->blockSize;
    // A mono file feeds the first input only; the second is reported as unconnected.
    plugin->inputConnected[1] = input.channels.size() > 1;
    plugin->processLevel = 4;  // offline
    plugin->resume();
    // As a DAW does, the output is moved earlier by the plug-in's latency, so that it lines up with the
    // input, and the input is followed by that much silence, so that the output keeps its length. When
    // the latency changes during the render (ioChanged), the frames after the change are placed by the
    // new one. --raw-latency writes the output as it came. Timing processes the input alone.
    const bool compensate = !timing && !options.has("raw-latency");
    int32 latency = plugin->latency();
    int seenChanges = plugin->ioChanges;
    auto reportLatency = [&](size_t atFrame, bool changed) {
        if (latency == 0 && !changed) return;
        if (changed)
            std::printf("latency %d frames from frame %zu%s\n", latency, atFrame, compensate ? ", compensated" : "");
        else
            std::printf("latency %d frames%s\n", latency, compensate ? ", compensated" : "");
    };
    if (!timing) reportLatency(0, false);

    Audio output;
    output.sampleRate = plugin->sampleRate;
    output.channels.assign(2, std::vector<float>(frames));
    std::vector<float> inLeft(block), inRight(block), outLeft(block), outRight(block);
    float* inputs[2] = {inLeft.data(), inRight.data()};
    float* outputs[2] = {outLeft.data(), outRight.data()};

    // --hits-out: the MIDI the plug-in sends, placed as the audio is.
    const bool collectHits = !timing && options.has("hits-out");
    std::vector<FramedMessage> hits;
    plugin->sentMidi.clear();

    ProgressLine progress("rendering", platform::isTerminal(stderr) && !timing);
    double processingSeconds = 0.0;
    for (long pass = 0; pass < repeat; ++pass) {
        if (pass > 0) plugin->transport.locate(startPosition, plugin->sampleRate);
        size_t nextMidi = 0;
        std::vector<SentMidi> blockEvents;
        for (size_t start = 0; start < frames + (compensate ? static_cast<size_t>(latency) : 0); start += block) {
            const size_t end = frames + (compensate ? static_cast<size_t>(latency) : 0);
            const int32 n = static_cast<int32>(std::min<size_t>(block, end - start));
            blockEvents.clear();
            while (nextMidi < midi.size() && midi[nextMidi].frame < static_cast<long long>(start + n)) {
                SentMidi event = midi[nextMidi++].event;
                event.deltaFrames = static_cast<int32>(std::max<long long>(0, midi[nextMidi - 1].frame - static_cast<long long>(start)));
                blockEvents.push_back(event);
            }
            plugin->sendMidi(blockEvents);
            std::fill(inLeft.begin(), inLeft.end(), 0.0f);
            std::fill(inRight.begin(), inRight.end(), 0.0f);
            const size_t available = start < input.frames() ? std::min<size_t>(n, input.frames() - start) : 0;
            if (available > 0) {
                std::copy_n(input.channels[0].begin() + start, available, inLeft.begin());
                const auto& right = input.channels.size() > 1 ? input.channels[1] : input.channels[0];
                std::copy_n(right.begin() + start, available, inRight.begin());
            }
            const auto before = std::chrono::steady_clock::now();
            plugin->processReplacing(inputs, outputs, n);
            processingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
            // A latency changed during the block places the whole block.
            if (plugin->ioChanges != seenChanges) {
                seenChanges = plugin->ioChanges;
                const int32 now = plugin->latency();
                if (now != latency) {
                    latency = now;
                    if (!timing) reportLatency(start, true);
                }
            }
            // Output frame start + k belongs at start + k - latency; what falls before 0 or after the end
            // is the plug-in's delay.
            const long long shift = compensate ? latency : 0;
            if (collectHits) {
                for (const SentMidi& sent : plugin->sentMidi) {
                    const long long delta = std::clamp<long long>(sent.deltaFrames, 0, n - 1);
                    FramedMessage m{static_cast<long long>(start) + delta - shift, {}};
                    std::copy_n(sent.bytes, 3, m.bytes);
                    hits.push_back(m);
                }
            }
            plugin->sentMidi.clear();
            for (int32 k = 0; k < n; ++k) {
                const long long at = static_cast<long long>(start) + k - shift;
                if (at < 0 || at >= static_cast<long long>(frames)) continue;
                output.channels[0][static_cast<size_t>(at)] = outLeft[k];
                output.channels[1][static_cast<size_t>(at)] = outRight[k];
            }
            progress.show(std::min(start + n, frames), frames);
        }
    }
    progress.end(true);

    if (timing) {
        // Only the plug-in's processing calls are timed, not the host's copying around them.
        const double processed = static_cast<double>(frames) * static_cast<double>(repeat);
        std::printf("%.0f frames in blocks of %d: %.2f ns per frame, %.1f times real time\n", processed, block,
                    processingSeconds * 1e9 / processed,
                    processingSeconds > 0.0 ? processed / plugin->sampleRate / processingSeconds : 0.0);
        return 0;
    }
    if (!writeFloatWav(options.get("out"), output, &error)) return usageError(error);
    if (collectHits) {
        // What the latency moved before the start sounds at the start, as the audio's first frame does.
        for (FramedMessage& m : hits) m.frame = std::clamp<long long>(m.frame, 0, static_cast<long long>(frames));
        std::stable_sort(hits.begin(), hits.end(),
                         [](const FramedMessage& a, const FramedMessage& b) { return a.frame < b.frame; });
        const std::vector<std::uint8_t> file =
            writeMidiFile(hits, plugin->sampleRate, tempo, static_cast<long long>(frames));
        if (!writeWholeFile(options.get("hits-out"), file, error)) return usageError(error);
    }
    return 0;
}

int runRender(int argc, char** argv) { return renderOrTime(argc, argv, false); }
int runBench(int argc, char** argv) { return renderOrTime(argc, argv, true); }

}  // namespace plughost
