// plughost editor: opens a plug-in's editor headless and writes its picture into a PNG, or shows it
// in a real top-level window and drives its idle as a DAW does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "platform/EditorWindow.h"
#include "tools/plughost/AudioFiles.h"
#include "tools/plughost/Commands.h"
#include "tools/plughost/PngFile.h"
#include "tools/plughost/WholeFile.h"

namespace plughost {

namespace {

constexpr int kIdleMilliseconds = 33;  // 30 Hz, a common host's editor idle

bool editorSize(Plugin& plugin, int& width, int& height) {
    if (!plugin.hasEditor()) {
        std::fprintf(stderr, "plughost: the plug-in has no editor\n");
        return false;
    }
    if (!plugin.editorSize(width, height)) {
        std::fprintf(stderr, "plughost: the plug-in did not report its editor's size\n");
        return false;
    }
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "plughost: the editor reported an unusable size %d x %d\n", width, height);
        return false;
    }
    return true;
}

// Prints the host calls recorded since the last print (from), and notes the parameters edited.
void printCalls(Plugin& plugin, std::size_t& from, std::set<int>& touched) {
    for (; from < plugin.editCalls.size(); ++from) {
        const EditCall& call = plugin.editCalls[from];
        if (call.kind == EditCall::Kind::automate) {
            std::printf("automate %d %.6f\n", call.index, static_cast<double>(call.value));
            touched.insert(call.index);
        } else if (call.kind == EditCall::Kind::begin) {
            std::printf("begin edit %d\n", call.index);
        } else {
            std::printf("end edit %d\n", call.index);
        }
    }
    std::fflush(stdout);
}

// The input in the plug-in's blocks, both channels (a mono file plays on both inputs).
class BlockFeed {
public:
    BlockFeed(Plugin& plugin, const Audio& input)
        : plugin(plugin), input(input), inLeft(plugin.blockSize), inRight(plugin.blockSize),
          outLeft(plugin.blockSize), outRight(plugin.blockSize) {
        plugin.inputConnected[1] = input.channels.size() > 1;
    }

    bool done() const { return position >= input.frames(); }

    // Processes the next block; returns its length.
    int32 processNext() {
        const int32 n = static_cast<int32>(std::min<std::size_t>(plugin.blockSize, input.frames() - position));
        std::copy_n(input.channels[0].begin() + static_cast<std::ptrdiff_t>(position), n, inLeft.begin());
        const std::vector<float>& right = input.channels.size() > 1 ? input.channels[1] : input.channels[0];
        std::copy_n(right.begin() + static_cast<std::ptrdiff_t>(position), n, inRight.begin());
        float* inputs[2] = {inLeft.data(), inRight.data()};
        float* outputs[2] = {outLeft.data(), outRight.data()};
        plugin.processReplacing(inputs, outputs, n);
        position += static_cast<std::size_t>(n);
        return n;
    }

    std::size_t framesDone() const { return position; }

private:
    Plugin& plugin;
    const Audio& input;
    std::vector<float> inLeft, inRight, outLeft, outRight;
    std::size_t position = 0;
};

// Plays the input through the plug-in in its blocks, with an idle of the editor after each stretch
// of audio a 30 Hz idle would see, as a host does while the audio plays.
void playWithIdles(Plugin& plugin, const Audio& input) {
    const std::size_t perIdle = static_cast<std::size_t>(plugin.sampleRate * kIdleMilliseconds / 1000.0);
    BlockFeed feed(plugin, input);
    std::size_t sinceIdle = 0;
    while (!feed.done()) {
        sinceIdle += static_cast<std::size_t>(feed.processNext());
        if (sinceIdle >= perIdle) {
            plugin.idleEditor();
            sinceIdle = 0;
        }
    }
}

// Plays the input through the plug-in on a thread of its own at the pace of the clock, as a host's
// audio thread does while the editor idles on the main thread. Only processing runs there; the
// host's answers it may ask for while processing (time, pins, MIDI sent) are not read meanwhile.
class RealTimePlayer {
public:
    RealTimePlayer(Plugin& plugin, const Audio& input) : feed(plugin, input), rate(plugin.sampleRate) {
        thread = std::thread([this] { run(); });
    }
    ~RealTimePlayer() {
        stopping.store(true, std::memory_order_relaxed);
        thread.join();
    }
    bool finished() const { return done.load(std::memory_order_acquire); }

private:
    void run() {
        const auto start = std::chrono::steady_clock::now();
        while (!feed.done() && !stopping.load(std::memory_order_relaxed)) {
            feed.processNext();
            const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                         std::chrono::duration<double>(static_cast<double>(feed.framesDone()) / rate));
            std::this_thread::sleep_until(due);
        }
        done.store(true, std::memory_order_release);
    }

    BlockFeed feed;
    const double rate;
    std::atomic<bool> stopping{false};
    std::atomic<bool> done{false};
    std::thread thread;
};

int renderPng(Plugin& plugin, const std::string& out, long idles, const Audio* input) {
    int width = 0, height = 0;
    if (!editorSize(plugin, width, height)) return 1;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    platform::HeadlessParent parent{platform::kHeadlessParentMagic, width, height, rgba.data(), 0};
    plugin.offerHeadlessParent = true;
    if (!plugin.openEditor(&parent)) {
        std::fprintf(stderr, "plughost: the editor did not open\n");
        return 1;
    }
    if (input) playWithIdles(plugin, *input);
    for (long i = 0; i < idles; ++i) plugin.idleEditor();
    plugin.closeEditor();
    plugin.offerHeadlessParent = false;
    if (parent.presents == 0) {
        std::fprintf(stderr, "plughost: the editor drew nothing (it does not draw without a window)\n");
        return 1;
    }
    std::string error;
    if (!writePng(out, width, height, rgba.data(), error)) {
        std::fprintf(stderr, "plughost: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int showWindow(Plugin& plugin, double seconds, bool calls, const Audio* input) {
    int width = 0, height = 0;
    if (!editorSize(plugin, width, height)) return 1;
    const std::string title = "plughost: " + plugin.effectName();
    platform::HostWindow* window = platform::HostWindow::open(width, height, title.c_str());
    if (!window) {
        std::fprintf(stderr, "plughost: cannot open a window (no display?)\n");
        return 1;
    }
    if (!plugin.openEditor(window->handle())) {
        std::fprintf(stderr, "plughost: the editor did not open\n");
        delete window;
        return 1;
    }
    if (calls) {
        // The screen position lets a test drive the mouse with absolute coordinates.
        int x = 0, y = 0;
        window->processEvents();
        if (window->screenOrigin(x, y))
            std::printf("editor open %d x %d at %d %d\n", width, height, x, y);
        else
            std::printf("editor open %d x %d\n", width, height);
        std::fflush(stdout);
    }
    std::size_t printed = plugin.editCalls.size();
    std::set<int> touched;
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<RealTimePlayer> player;
    if (input) player = std::make_unique<RealTimePlayer>(plugin, *input);
    bool played = false;
    for (;;) {
        if (!window->processEvents()) break;
        plugin.idleEditor();
        if (calls) printCalls(plugin, printed, touched);
        if (player && !played && player->finished()) {
            played = true;
            // After the idle that followed the last block, so the editor has seen all of it.
            if (calls) {
                std::printf("played\n");
                std::fflush(stdout);
            }
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > 0.0 && elapsed >= seconds) break;
        platform::sleepMilliseconds(kIdleMilliseconds);
    }
    player.reset();
    plugin.closeEditor();
    delete window;
    if (calls) {
        printCalls(plugin, printed, touched);
        // What a host reads back after the edits.
        for (const int index : touched)
            std::printf("value %d %.6f %s\n", index, static_cast<double>(plugin.getParam(index)),
                        plugin.paramDisplay(index).c_str());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int runEditor(int argc, char** argv) {
    Options options(argc, argv, 3, {"window", "calls", "strict"});
    if (!options.ok()) return usageError(options.errorText());
    if (auto name = options.unknown({"png", "window", "seconds", "idle", "calls", "set", "rate", "block", "chunk",
                                     "program-chunk", "in", "strict"});
        !name.empty())
        return usageError("unknown option --" + name);
    const bool window = options.has("window");
    if (window == options.has("png")) return usageError("editor needs either --png OUT.png or --window");
    long idles = 1;
    if (options.has("idle") && (!parseInt(options.get("idle"), idles) || idles < 1 || idles > 100000))
        return usageError("--idle must be 1 to 100000");
    double seconds = 0.0;
    if (options.has("seconds") && (!parseDouble(options.get("seconds"), seconds) || !(seconds > 0.0 && seconds <= 86400.0)))
        return usageError("--seconds must be a positive number of seconds");
    Audio input;
    if (options.has("in")) {
        std::string error;
        if (!readInputAudio(options.get("in"), input, options.has("strict"), &error) || input.frames() == 0) {
            std::fprintf(stderr, "plughost: %s\n", error.empty() ? "the input holds no audio" : error.c_str());
            return 1;
        }
    }
    if (std::string error; !window && !checkOutputPlace(options.get("png"), 0, error)) {
        std::fprintf(stderr, "plughost: %s\n", error.c_str());
        return 1;
    }
    auto plugin = openPlugin(argv[2], options);
    if (!plugin) return 1;
    if (!applyChunkOptions(*plugin, options)) return 1;
    if (!applySets(*plugin, options)) return 2;
    plugin->resume();
    const Audio* played = options.has("in") ? &input : nullptr;
    return window ? showWindow(*plugin, seconds, options.has("calls"), played)
                  : renderPng(*plugin, options.get("png"), idles, played);
}

}  // namespace plughost
