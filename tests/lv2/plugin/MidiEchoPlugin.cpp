// A plug-in for the LV2 adapter's tests: it passes its audio through delayed by the latency it
// reports ("Latency", 0 to 64 frames), and sends every MIDI note it gets back out to the host,
// transposed up an octave, at the frame it came in. Its chunk is whatever bytes it was last given
// (at first a few of its own), of any size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include <memory>

#include "core/PluginCore.h"
#include "core/Text.h"
#include "lv2/LiveValues.h"

namespace {

// The longest delay in frames; the ring buffer holds one slot more, so that this delay and the
// current frame fit together.
constexpr int kMostDelay = 64;

// Rounds halves away from zero, as showDelay and setParameter do, so the value, its display and
// the reported latency agree: 0.3 gives 19.2, hence 19 frames.
float delayReal(float v, const core::ParamContext&) { return std::round(v * kMostDelay); }
float fromDelay(float frames, const core::ParamContext&) { return std::clamp(frames / kMostDelay, 0.0f, 1.0f); }
void showDelay(float v, const core::ParamContext&, char* text) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(std::lround(v * kMostDelay)));
    core::copyText(text, buffer, core::kDisplayRoom);
}
void samplesLabel(float, const core::ParamContext&, char* text) { core::copyText(text, "smp", core::kDisplayRoom); }

// Its symbol apart from the adapter's own "latency" port.
const core::ParamInfo kLatencyRow{"latency_0", "Latency", core::Unit::index, 0.0f, kMostDelay, true, true, delayReal,
                                  fromDelay, showDelay, samplesLabel, nullptr, 0};

class MidiEchoPlugin : public core::PluginCore {
public:
    // The slots not yet written must read as silence, since the first delayed frames come from
    // them.
    MidiEchoPlugin() { std::memset(history, 0, sizeof history); }

    const core::PluginFacts& facts() const override {
        static const core::PluginFacts facts{"MidiEcho", "", 1, ('M' << 24) | ('E' << 16) | ('c' << 8) | 'h',
                                             "urn:morvane:lv2:MidiEcho", false, 1, 1, 0, true, true, false};
        return facts;
    }
    const core::ParamTable& parameterTable() const override {
        static const core::ParamTable table{&kLatencyRow, 1};
        return table;
    }
    core::ParamContext parameterContext() const override { return {}; }
    // The index is ignored because the table has a single row. The value is clamped to 0..1 first,
    // which keeps the delay within the ring, and the delay is stored before the host is told, so
    // that a call to latency() from there gets the new figure.
    void setParameter(int32, float value) override {
        delayValue = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
        delay = static_cast<int32>(std::lround(delayValue * kMostDelay));
        if (host()) host()->latencyChanged();
    }
    float getParameter(int32) override { return delayValue; }
    float getParameterReal(int32) override { return delayValue; }
    float getParameterDefault(int32) override { return 0.0f; }
    void setSampleRate(float) override {}
    void setBlockSize(int32) override {}
    void activate() override {}
    void deactivate() override {}
    int32 latency() const override { return delay; }

    // Hands out the plug-in's own buffer, not a copy: the pointer holds until the next successful
    // loadState or the plug-in's end.
    int32 saveState(void** data, bool) override {
        *data = chunk.data();
        return static_cast<int32>(chunk.size());
    }
    // Null or empty data returns 0 and leaves the earlier chunk in place; otherwise the bytes are
    // copied.
    int32 loadState(const void* data, int32 size, bool) override {
        if (!data || size <= 0) return 0;
        chunk.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
        return 1;
    }

    void process(const core::ProcessBlock& block) override {
        const float* in = block.main.channel(0);
        float* out = block.output.channel(0);
        // A missing channel skips the audio only; the notes below are still handled.
        for (int32 i = 0; in && out && i < block.frames; ++i) {
            history[position] = in[i];
            // The current frame is already stored, so delay 0 reads it straight back, while 64
            // reads slot position + 1, the oldest. Adding the ring's length keeps the index from
            // going negative.
            out[i] = history[(position + kMostDelay + 1 - delay) % (kMostDelay + 1)];
            position = (position + 1) % (kMostDelay + 1);
        }
        if (!block.eventsIn || !block.eventsOut) return;
        for (int32 i = 0; i < block.eventsIn->count; ++i) {
            // A copy, so the input list stays as it was and the frame carries over; note 60 leaves
            // as 72.
            core::Event note = block.eventsIn->events[i];
            if (note.kind != core::Event::Kind::midi) continue;
            note.bytes[1] = static_cast<unsigned char>(note.bytes[1] + 12);
            block.eventsOut->push(note);
        }
    }

private:
    float delayValue = 0.0f;
    int32 delay = 0;
    float history[kMostDelay + 1];
    int position = 0;
    std::vector<unsigned char> chunk{'e', 'c', 'h', 'o'};
};

}  // namespace

// If the object's memory cannot be allocated, the caller gets an empty pointer instead of an
// exception.
std::unique_ptr<core::PluginCore> makeBundleCore() { return std::unique_ptr<core::PluginCore>(new (std::nothrow) MidiEchoPlugin()); }
