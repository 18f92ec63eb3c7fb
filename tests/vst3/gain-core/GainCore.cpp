// A small plug-in core for the VST 3 adapter's tests, each of its behaviours visible from outside:
// - "Gain" (-48 to +12 dB) scales the main input, sample-accurately from a parameter event's frame;
// - "Latency" (off, 100 to 400 frames in steps) delays the output and is reported, a change told to
//   the host as Drumlet2's look-ahead is; its parameter events are passed over, as cores may, so the
//   value reaches it only as the adapter sets it;
// - the key input, when the host gives one, is added to the output undelayed;
// - controller 7 sets the gain, as Drumlet2's controllers set its parameters;
// - every MIDI message in comes back out at its frame, and each block sends a note of its own
//   (key 60 on at its first frame, off at its last); with a transport, controllers 1, 2 and 3 at the
//   first frame carry the song position's whole quarter notes, the tempo and whether it plays;
// - the chunk is "GNTS", version 1, then both values as floats;
// - a 64 x 32 editor fills itself with a grey of the gain, and a click sets the gain from its x.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/PluginCore.h"
#include "core/Text.h"
#include "platform/EditorWindow.h"
#include "vst3/adapter/PluginClass.h"

namespace {

constexpr int32 kGain = 0, kLatency = 1;
constexpr int32 kMaxLatency = 400;
constexpr int32 kDelayRoom = 512;  // a power of two above the longest latency
constexpr int kEditorWidth = 64, kEditorHeight = 32;

float gainDbOf(float v, const core::ParamContext&) { return -48.0f + 60.0f * v; }
float gainFromDb(float db, const core::ParamContext&) { return std::clamp((db + 48.0f) / 60.0f, 0.0f, 1.0f); }
void gainDisplay(float v, const core::ParamContext& c, char* text) { std::snprintf(text, 9, "%.1f", gainDbOf(v, c)); }
void gainLabel(float, const core::ParamContext&, char* text) { core::copyText(text, "dB", core::kDisplayRoom); }

int32 latencyOf(float v) { return static_cast<int32>(std::lround(std::clamp(v, 0.0f, 1.0f) * 4.0f)) * 100; }
float latencyReal(float v, const core::ParamContext&) { return static_cast<float>(latencyOf(v)); }
float latencyFromReal(float frames, const core::ParamContext&) { return std::clamp(std::round(frames / 100.0f) / 4.0f, 0.0f, 1.0f); }
void latencyDisplay(float v, const core::ParamContext&, char* text) {
    if (latencyOf(v) == 0)
        core::copyText(text, "off", core::kDisplayRoom);
    else
        std::snprintf(text, 9, "%d", static_cast<int>(latencyOf(v)));
}
void latencyLabel(float v, const core::ParamContext&, char* text) {
    core::copyText(text, latencyOf(v) == 0 ? "" : "frames", core::kDisplayRoom);
}

const core::NamedValue kLatencyNames[] = {{0.0f, "off"}};

const core::ParamInfo kRows[] = {
    {.symbol = "gain", .name = "Gain", .unit = core::Unit::decibels, .defaultValue = 0.8f, .steps = 0, .saved = true,
     .automatable = true, .toReal = gainDbOf, .fromReal = gainFromDb, .display = gainDisplay, .label = gainLabel,
     .namedValues = nullptr, .namedCount = 0},
    {.symbol = "latency", .name = "Latency", .unit = core::Unit::none, .defaultValue = 0.0f, .steps = 4, .saved = true,
     .automatable = true, .toReal = latencyReal, .fromReal = latencyFromReal, .display = latencyDisplay,
     .label = latencyLabel, .namedValues = kLatencyNames, .namedCount = 1},
};
const core::ParamTable kTable{kRows, 2};

const core::PluginFacts kFacts{.name = "GainTest", .vendor = "Morvane", .version = 0x010203,
                               .uniqueId = ('G' << 24) | ('n' << 16) | ('T' << 8) | 's', .uri = "urn:morvane:test:gain",
                               .transport = true, .inputs = 2, .outputs = 2, .keyInputs = 2, .midiIn = true, .midiOut = true, .synth = false};

class GainCore;

class GainEditor final : public core::Editor, private platform::WindowEvents {
public:
    explicit GainEditor(GainCore& core) : core(core) {}
    core::EditorSize size() const override { return {kEditorWidth, kEditorHeight}; }
    bool open(void* parent) override;
    void close() override { window.reset(); }
    void idle() override;
    bool isOpen() const override { return window != nullptr; }

private:
    void windowMouseDown(int x, int, int) override;
    bool windowDrop(const char* const*, int, int, int) override { return false; }
    void windowExposed() override {}

    GainCore& core;
    std::unique_ptr<platform::EditorWindow> window;
    std::uint32_t pixels[kEditorWidth * kEditorHeight] = {};
};

class GainCore final : public core::PluginCore {
public:
    GainCore() {
        values[kGain] = kRows[kGain].defaultValue;
        values[kLatency] = kRows[kLatency].defaultValue;
    }

    const core::PluginFacts& facts() const override { return kFacts; }
    const core::ParamTable& parameterTable() const override { return kTable; }
    core::ParamContext parameterContext() const override { return {rate, 0}; }

    void setParameter(int32 index, float value) override {
        if (!kTable.has(index) || !(value >= 0.0f && value <= 1.0f)) return;
        values[index] = value;
        if (index == kLatency && latencyOf(value) != latencyFrames) {
            latencyFrames = latencyOf(value);
            if (host()) host()->latencyChanged();
        }
    }
    float getParameter(int32 index) override { return kTable.has(index) ? values[index] : 0.0f; }
    float getParameterReal(int32 index) override {
        return kTable.has(index) ? kRows[index].toReal(values[index], parameterContext()) : 0.0f;
    }
    float getParameterDefault(int32 index) override { return kTable.has(index) ? kRows[index].defaultValue : 0.0f; }

    void setSampleRate(float r) override { rate = r; }
    void setBlockSize(int32) override {}
    void activate() override {
        std::fill(std::begin(delay[0]), std::end(delay[0]), 0.0f);
        std::fill(std::begin(delay[1]), std::end(delay[1]), 0.0f);
    }
    void deactivate() override {}
    int32 latency() const override { return latencyFrames; }

    void process(const core::ProcessBlock& block) override {
        int32 next = 0;
        const core::EventList* in = block.eventsIn;
        core::EventList* out = block.eventsOut;
        if (out) {
            out->push(core::Event::midiMessage(0, 0x90, 60, 100));
            if (const core::Transport* t = block.transport; t && t->valid) {
                out->push(core::Event::midiMessage(0, 0xB0, 1, static_cast<unsigned char>(static_cast<long>(t->songPosition) & 127)));
                out->push(core::Event::midiMessage(0, 0xB0, 2, static_cast<unsigned char>(static_cast<long>(t->tempo) & 127)));
                out->push(core::Event::midiMessage(0, 0xB0, 3, t->playing ? 1 : 0));
            }
        }
        for (int32 i = 0; i < block.frames; ++i) {
            for (; in && next < in->count && in->events[next].frame <= i; ++next) {
                const core::Event& e = in->events[next];
                if (e.kind == core::Event::Kind::parameter) {
                    if (e.index == kGain) setParameter(e.index, e.value);
                }
                else if (out)
                    out->push(core::Event::midiMessage(i, e.bytes[0], e.bytes[1], e.bytes[2]));
                if (e.kind == core::Event::Kind::midi && (e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == 7)
                    setParameter(kGain, e.bytes[2] / 127.0f);
            }
            const float gain = std::pow(10.0f, gainDbOf(values[kGain], {}) / 20.0f);
            for (int c = 0; c < 2; ++c) {
                const float* source = block.main.channel(c);
                delay[c][at] = source ? source[i] : 0.0f;
                float sample = delay[c][(at - latencyFrames) & (kDelayRoom - 1)] * gain;
                if (const float* key = block.key.channel(c)) sample += key[i];
                if (float* target = block.output.channel(c)) target[i] = sample;
            }
            at = (at + 1) & (kDelayRoom - 1);
        }
        if (out) out->push(core::Event::midiMessage(block.frames - 1, 0x80, 60, 64));
    }

    int32 saveState(void** data, bool) override {
        std::memcpy(chunk, "GNTS", 4);
        const std::uint32_t version = 1;
        std::memcpy(chunk + 4, &version, 4);
        std::memcpy(chunk + 8, &values[kGain], 4);
        std::memcpy(chunk + 12, &values[kLatency], 4);
        *data = chunk;
        return sizeof chunk;
    }
    int32 loadState(const void* data, int32 size, bool) override {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::uint32_t version = 0;
        float gain = 0.0f, latency = 0.0f;
        if (!bytes || size != 16 || std::memcmp(bytes, "GNTS", 4) != 0) return 0;
        std::memcpy(&version, bytes + 4, 4);
        std::memcpy(&gain, bytes + 8, 4);
        std::memcpy(&latency, bytes + 12, 4);
        if (version != 1 || !(gain >= 0.0f && gain <= 1.0f) || !(latency >= 0.0f && latency <= 1.0f)) return 0;
        setParameter(kGain, gain);
        setParameter(kLatency, latency);
        return 1;
    }

    // The editor's click: as a user's edit, through the host.
    void edit(float value) {
        if (!host()) return;
        host()->beginEditing(kGain);
        setParameter(kGain, value);
        host()->parameterEdited(kGain, value);
        host()->endEditing(kGain);
    }

private:
    float values[2] = {};
    float rate = 44100.0f;
    int32 latencyFrames = 0;
    float delay[2][kDelayRoom] = {};
    int32 at = 0;
    unsigned char chunk[16] = {};
};

bool GainEditor::open(void* parent) {
    if (window || !parent) return false;
    if (editorHost && editorHost->givesHeadlessParent())
        window.reset(new (std::nothrow) platform::HeadlessWindow(static_cast<platform::HeadlessParent*>(parent), this));
    else
        window.reset(platform::openChildWindow(parent, kEditorWidth, kEditorHeight, this));
    return window != nullptr;
}

void GainEditor::idle() {
    if (!window) return;
    window->processEvents();
    const auto grey = static_cast<std::uint32_t>(std::lround(core.getParameter(kGain) * 255.0f));
    std::fill(std::begin(pixels), std::end(pixels), 0xFF000000u | grey << 16 | grey << 8 | grey);
    window->present({pixels, kEditorWidth, kEditorWidth, kEditorHeight}, 0, 0, kEditorWidth, kEditorHeight);
}

void GainEditor::windowMouseDown(int x, int, int) {
    core.edit(std::clamp(static_cast<float>(x) / (kEditorWidth - 1), 0.0f, 1.0f));
}

std::unique_ptr<core::PluginCore> makeGainCore() {
    std::unique_ptr<GainCore> made(new (std::nothrow) GainCore());
    if (!made) return nullptr;
    made->setEditor(std::unique_ptr<core::Editor>(new (std::nothrow) GainEditor(*made)));
    return made;
}

}  // namespace

const vst3::PluginClass& vst3::pluginClass() {
    static const PluginClass gain{{0x4D6F7276, 0x616E6554, 0x47616E54, 0x65737431}, "Fx|Tools", makeGainCore};
    return gain;
}
