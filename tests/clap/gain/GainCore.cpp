/*
 * Applies a gain and a short delay to two channels, echoes MIDI and adds one note per block, with
 * a small editor on the same values. The normalised values sit in atomics that process, the state
 * calls and the editor's drawing share; the functions in kRows turn them into decibels, frames and
 * text. Incoming events are gathered by receiveEvents and used up by process, which empties the
 * list at its end. Latency is computed from the delay value, so setParameter is where a change of
 * it is told to the host.
 */
#include "tests/clap/gain/GainCore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Text.h"
#include "platform/EditorWindow.h"

namespace gaintest {

namespace {

float clampUnit(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Linear in decibels: 0 gives -24, 0.5 gives 0 and 1 gives 24. fromGainDb is its inverse and
// clamps what lies outside.
float gainDb(float v, const core::ParamContext&) { return 48.0f * v - 24.0f; }
float fromGainDb(float db, const core::ParamContext&) { return clampUnit((db + 24.0f) / 48.0f); }
void showGain(float v, const core::ParamContext& c, char* text) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(gainDb(v, c)));
    core::copyText(text, buffer, core::kDisplayRoom);
}
void labelDb(float, const core::ParamContext&, char* text) { core::copyText(text, "dB", core::kDisplayRoom); }

// Rounds to the nearest step, halves upwards: 0.6 gives 2.4 and so step 2, 0.125 gives 0.5 and so
// step 1. Text, real value and latency all go through here, so they agree on the step.
int32 delaySteps(float v) { return std::clamp(static_cast<int32>(std::lround(v * 4.0f)), 0, 4); }
float delayReal(float v, const core::ParamContext&) { return static_cast<float>(delaySteps(v) * kDelayStep); }
// Snaps to a whole step first: 40 frames are 2.5 steps, rounded to 3, which gives 0.75.
float fromDelay(float frames, const core::ParamContext&) { return clampUnit(std::round(frames / kDelayStep) / 4.0f); }
void showDelay(float v, const core::ParamContext& c, char* text) {
    char buffer[32];
    if (delaySteps(v) == 0)
        std::snprintf(buffer, sizeof buffer, "off");
    else
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(delayReal(v, c)));
    core::copyText(text, buffer, core::kDisplayRoom);
}
void labelFrames(float v, const core::ParamContext&, char* text) {
    core::copyText(text, delaySteps(v) == 0 ? "" : "smp", core::kDisplayRoom);
}

const core::NamedValue kDelayNames[] = {{0.0f, "off"}};

// The rows must stand in the order of Param, since the core indexes them with kGain and kDelay.
const core::ParamInfo kRows[kParamCount] = {
    {"gain", "Gain", core::Unit::decibels, 0.5f, 0, true, true, gainDb, fromGainDb, showGain, labelDb, nullptr, 0},
    {"delay", "Delay", core::Unit::none, 0.0f, 4, true, true, delayReal, fromDelay, showDelay, labelFrames,
     kDelayNames, 1},
};
const core::ParamTable kTable = {kRows, kParamCount};

const core::PluginFacts kFacts = {.name = "TestGain", .vendor = "Morvane", .version = 1, .uniqueId = 0x54476e31,
                                  .uri = "urn:morvane:test:gain", .transport = false, .inputs = 2, .outputs = 2,
                                  .keyInputs = 0, .midiIn = true, .midiOut = true, .synth = false};

// Draws the gain as a grey level; turns the gain to 0.75 on its first idle, with the brackets a
// knob gives.
class GainEditor : public core::Editor {
public:
    explicit GainEditor(GainCore& owner) : owner(owner) {}
    core::EditorSize size() const override { return {64, 48}; }
    bool open(void* parent) override {
        if (!parent || !editorHost) return false;
        if (editorHost->givesHeadlessParent()) {
            headless = static_cast<platform::HeadlessParent*>(parent);
            if (headless->magic != platform::kHeadlessParentMagic) return false;
        } else {
            window.reset(platform::openChildWindow(parent, 64, 48, &events));
            if (!window) return false;
        }
        opened = true;
        // Cleared on each opening, so the first idle after a reopening makes the edit again.
        edited = false;
        draw();
        return true;
    }
    void close() override {
        window.reset();
        headless = nullptr;
        opened = false;
    }
    void idle() override {
        if (!opened) return;
        if (!edited) {
            // Set before the host is called, so an idle arriving from within these calls would not
            // edit a second time.
            edited = true;
            editorHost->beginEditing(kGain);
            editorHost->editParameter(kGain, 0.75f);
            editorHost->endEditing(kGain);
        }
        if (window) window->processEvents();
        // Drawn after the edit, so the picture can already show the new gain.
        draw();
    }
    bool isOpen() const override { return opened; }

private:
    struct NoEvents : platform::WindowEvents {
        void windowMouseDown(int, int, int) override {}
        bool windowDrop(const char* const*, int, int, int) override { return false; }
        void windowExposed() override {}
    };

    void draw() {
        // Rounded to the nearest level: 0.5 gives 128 and 0.75 gives 191.
        const auto grey = static_cast<std::uint32_t>(std::lround(owner.getParameter(kGain) * 255.0f));
        if (headless) {
            // The smaller of both sizes keeps the writes inside the parent's picture; rows are
            // still stepped by its full width.
            const int32 w = std::min<int32>(headless->width, 64), h = std::min<int32>(headless->height, 48);
            for (int32 y = 0; y < h; ++y)
                for (int32 x = 0; x < w; ++x) {
                    std::uint8_t* p = headless->rgba + (static_cast<std::size_t>(y) * headless->width + x) * 4;
                    p[0] = p[1] = p[2] = static_cast<std::uint8_t>(grey);
                    p[3] = 255;
                }
            ++headless->presents;
        } else if (window) {
            // Opaque, with the grey repeated in the three lower bytes: 191 gives 0xFFBFBFBF.
            std::fill(std::begin(pixels), std::end(pixels), 0xFF000000u | grey << 16 | grey << 8 | grey);
            window->present({pixels, 64, 64, 48}, 0, 0, 64, 48);
        }
    }

    GainCore& owner;
    // Declared before the window, which was given its address: members are destroyed in reverse
    // order, so the window goes first.
    NoEvents events;
    std::unique_ptr<platform::EditorWindow> window;
    platform::HeadlessParent* headless = nullptr;
    std::uint32_t pixels[64 * 48] = {};
    bool opened = false;
    bool edited = false;
};

}  // namespace

// The buffers get their full size here, so receiveEvents and process only write into them and need
// not allocate.
GainCore::GainCore() {
    for (int32 i = 0; i < kParamCount; ++i) values[i].store(kRows[i].defaultValue, std::memory_order_relaxed);
    ring[0].assign(kRing, 0.0f);
    ring[1].assign(kRing, 0.0f);
    received.resize(kMostEvents);
}

// A call with more false starts a new list, one with more true appends to it. Events beyond
// kMostEvents are dropped.
void GainCore::receiveEvents(const core::EventList& list, bool more) {
    if (!more) receivedCount = 0;
    for (int32 i = 0; i < list.count && receivedCount < kMostEvents; ++i) received[receivedCount++] = list.events[i];
}

const core::PluginFacts& GainCore::facts() const { return kFacts; }
const core::ParamTable& GainCore::parameterTable() const { return kTable; }
core::ParamContext GainCore::parameterContext() const { return {sampleRate, 0}; }

void GainCore::setParameter(int32 index, float value) {
    if (!kTable.has(index)) return;
    // Latency is compared before and after, so only a change of step is reported: from 0.5 to 0.55
    // it stays at 32 frames, from 0.5 to 0.75 it goes to 48.
    const int32 before = latency();
    values[index].store(clampUnit(value), std::memory_order_relaxed);
    if (latency() != before && host()) host()->latencyChanged();
}

float GainCore::getParameter(int32 index) {
    return kTable.has(index) ? values[index].load(std::memory_order_relaxed) : 0.0f;
}
float GainCore::getParameterReal(int32 index) {
    return kTable.has(index) ? kRows[index].toReal(getParameter(index), parameterContext()) : 0.0f;
}
float GainCore::getParameterDefault(int32 index) { return kTable.has(index) ? kRows[index].defaultValue : 0.0f; }

// Clears the delay line, so no sound from before the activation comes out after it.
void GainCore::activate() {
    std::fill(ring[0].begin(), ring[0].end(), 0.0f);
    std::fill(ring[1].begin(), ring[1].end(), 0.0f);
    ringAt = 0;
}

int32 GainCore::latency() const { return delaySteps(values[kDelay].load(std::memory_order_relaxed)) * kDelayStep; }

void GainCore::process(const core::ProcessBlock& block) {
    // Events that come with the block replace those gathered earlier through receiveEvents.
    if (block.eventsIn) receiveEvents(*block.eventsIn, false);
    int32 next = 0;
    // Pushed before the echoes, so that the output events stay in frame order.
    if (block.eventsOut) block.eventsOut->push(core::Event::midiMessage(0, 0x90, kBlockNote, kBlockVelocity));
    for (int32 i = 0; i < block.frames; ++i) {
        // Takes every event due by this frame before its sample is computed. The list must be
        // sorted by frame, because the loop stops at the first later event.
        for (; next < receivedCount && received[next].frame <= i; ++next) {
            const core::Event& e = received[next];
            if (e.kind == core::Event::Kind::parameter)
                setParameter(e.index, e.value);
            else if (block.eventsOut)
                block.eventsOut->push(core::Event::midiMessage(i, e.bytes[0], e.bytes[1], e.bytes[2]));
        }
        // Gain and delay are read anew for each frame, so a parameter event takes effect at its
        // own frame and not at the next block.
        const float gain = std::pow(10.0f, gainDb(getParameter(kGain), parameterContext()) / 20.0f);
        const int32 delay = latency();
        for (int32 c = 0; c < 2; ++c) {
            const float* source = block.main.channel(c);
            float* out = block.output.channel(c);
            // Written before it is read, so a delay of 0 gives back the current sample. The input
            // is also taken before the output is written, which matters if both share a buffer.
            ring[c][static_cast<std::size_t>(ringAt)] = source ? source[i] : 0.0f;
            // Adding kRing keeps the index from going negative: at position 10 with a delay of 32
            // it is 106. The longest delay, 64 frames, fits the ring of 128.
            const float delayed = ring[c][static_cast<std::size_t>((ringAt - delay + kRing) % kRing)];
            if (out) out[i] = delayed * gain;
        }
        ringAt = (ringAt + 1) % kRing;
    }
    receivedCount = 0;
}

// Tag, gain at byte 4, delay at byte 8, the floats in the machine's byte order. The caller gets a
// pointer to the core's own buffer, which the next save overwrites.
int32 GainCore::saveState(void** data, bool) {
    const float gain = getParameter(kGain), delay = getParameter(kDelay);
    std::memcpy(chunk, "TGC1", 4);
    std::memcpy(chunk + 4, &gain, 4);
    std::memcpy(chunk + 8, &delay, 4);
    *data = chunk;
    return static_cast<int32>(sizeof chunk);
}

// Returns 0 and leaves the parameters alone unless size and tag match. The floats are copied out
// because data need not be aligned, then go through setParameter, which clamps them and reports a
// new latency.
int32 GainCore::loadState(const void* data, int32 size, bool) {
    if (!data || size != static_cast<int32>(sizeof chunk) || std::memcmp(data, "TGC1", 4) != 0) return 0;
    float gain = 0.0f, delay = 0.0f;
    std::memcpy(&gain, static_cast<const unsigned char*>(data) + 4, 4);
    std::memcpy(&delay, static_cast<const unsigned char*>(data) + 8, 4);
    setParameter(kGain, gain);
    setParameter(kDelay, delay);
    return 1;
}

std::unique_ptr<core::PluginCore> makeGainCore() {
    auto made = std::make_unique<GainCore>();
    // The editor keeps a reference to the core. Returning the pointer moves ownership, not the
    // object, so the reference stays valid.
    made->setEditor(std::make_unique<GainEditor>(*made));
    return made;
}

}  // namespace gaintest
