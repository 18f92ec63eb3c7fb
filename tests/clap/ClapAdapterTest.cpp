// The CLAP adapter over the test core, loaded from its .clap file by plughost's CLAP host: what a
// host reads (ports, parameters, texts), parameter changes at their frames, notes both ways, the
// state as the core's chunk, the latency and its restart, and the editor's edits on their way out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "clap/ClapParams.h"
#include "platform/EditorWindow.h"
#include "tests/clap/gain/GainCore.h"
#include "tools/plughost/ClapInstance.h"

namespace {

using plughost::ClapInstance;
using plughost::ClapSent;

// A failed load is only recorded here, with the loader's message, and a null pointer is still
// returned: an ASSERT needs a function that returns void. Callers therefore assert the pointer
// before they use it.
std::unique_ptr<ClapInstance> loadGain() {
    std::string error;
    auto clap = ClapInstance::load(TEST_GAIN_CLAP_PATH, &error);
    EXPECT_TRUE(clap) << error;
    return clap;
}

// A stereo block of one level in, and room out.
struct Block {
    // frames is the capacity of all four buffers, so run must not be given more. The outputs start
    // as zeros, and with the default input level of 1 an output sample is simply the gain.
    explicit Block(std::uint32_t frames, float level = 1.0f)
        : inLeft(frames, level), inRight(frames, level), outLeft(frames), outRight(frames) {}
    clap_process_status run(ClapInstance& clap, std::uint32_t frames) {
        // One port each way: the outer array lists ports, the inner one the two channels of that
        // port.
        float* const* in[] = {ins};
        float* const* out[] = {outs};
        return clap.process(in, out, frames, nullptr);
    }
    std::vector<float> inLeft, inRight, outLeft, outRight;
    // These pointers are taken from the vectors above, so the vectors must be declared first, and
    // they must not be resized afterwards. A copied Block would still point into the buffers of
    // the one it came from.
    float* ins[2] = {inLeft.data(), inRight.data()};
    float* outs[2] = {outLeft.data(), outRight.data()};
};

// Maps 0..1 linearly onto -24..+24 dB, then to a factor: 0.25 gives 12 - 24 = -12 dB, 0.5 gives 0
// dB and a factor of 1. It works in float because the tests compare it with output samples for
// exact equality.
float gainOf(double plain) { return std::pow(10.0f, (48.0f * static_cast<float>(plain) - 24.0f) / 20.0f); }

// A list of events of the host's own making, for what ClapInstance does not send by itself.
struct RawEvents {
    std::vector<clap_event_note> notes;
    static std::uint32_t CLAP_CALL size(const clap_input_events* list) {
        return static_cast<std::uint32_t>(static_cast<RawEvents*>(list->ctx)->notes.size());
    }
    // Hands out a pointer into notes, so that vector must not grow or shrink while the plug-in is
    // processing.
    static const clap_event_header* CLAP_CALL get(const clap_input_events* list, std::uint32_t i) {
        return &static_cast<RawEvents*>(list->ctx)->notes[i].header;
    }
    std::vector<clap_event_header> pushed;
    std::vector<clap_event_note> pushedNotes;
    // The event belongs to the caller and need only last for this call, so it is copied. A header
    // alone would lose the key and velocity; since it is the first member of a note event, a
    // note's header can be cast back to the whole note.
    static bool CLAP_CALL push(const clap_output_events* list, const clap_event_header* e) {
        auto* self = static_cast<RawEvents*>(list->ctx);
        self->pushed.push_back(*e);
        if (e->type == CLAP_EVENT_NOTE_ON || e->type == CLAP_EVENT_NOTE_OFF)
            self->pushedNotes.push_back(*reinterpret_cast<const clap_event_note*>(e));
        return true;
    }
};

TEST(ClapAdapter, DescribesTheCoreAsAHostReadsIt) {
    auto clap = loadGain();
    ASSERT_TRUE(clap);
    EXPECT_STREQ(clap->descriptor().id, "example.morvane.testgain");
    EXPECT_STREQ(clap->descriptor().name, "TestGain");

    ASSERT_EQ(clap->audioPorts(true).size(), 1u);
    ASSERT_EQ(clap->audioPorts(false).size(), 1u);
    for (bool input : {true, false}) {
        const clap_audio_port_info& port = clap->audioPorts(input)[0];
        EXPECT_EQ(port.channel_count, 2u);
        EXPECT_STREQ(port.port_type, "stereo");
        EXPECT_EQ(port.flags & CLAP_AUDIO_PORT_IS_MAIN, CLAP_AUDIO_PORT_IS_MAIN);
        // No in-place pair is offered, so a host has to give input and output separate buffers, as
        // Block does.
        EXPECT_EQ(port.in_place_pair, CLAP_INVALID_ID);
    }
    ASSERT_EQ(clap->notePorts(true).size(), 1u);
    ASSERT_EQ(clap->notePorts(false).size(), 1u);
    EXPECT_EQ(clap->notePorts(true)[0].preferred_dialect, static_cast<std::uint32_t>(CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ(clap->notePorts(false)[0].preferred_dialect, static_cast<std::uint32_t>(CLAP_NOTE_DIALECT_CLAP));

    const auto& params = clap->parameters();
    ASSERT_EQ(params.size(), 2u);
    // Ids from the symbols: the same in every build, whatever the order of the table.
    EXPECT_EQ(params[0].id, clapadapter::paramIdOfSymbol("gain"));
    EXPECT_EQ(params[1].id, clapadapter::paramIdOfSymbol("delay"));
    EXPECT_NE(params[0].id, params[1].id);
    EXPECT_STREQ(params[0].name, "Gain");
    EXPECT_EQ(params[0].flags, static_cast<std::uint32_t>(CLAP_PARAM_IS_AUTOMATABLE));
    EXPECT_EQ(params[0].min_value, 0.0);
    EXPECT_EQ(params[0].max_value, 1.0);
    EXPECT_EQ(params[0].default_value, 0.5);
    // The delay is stepped over 0..4, five positions 16 frames apart, while the gain above is
    // continuous and must not carry the stepped flag.
    EXPECT_EQ(params[1].flags, static_cast<std::uint32_t>(CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED));
    EXPECT_EQ(params[1].max_value, 4.0);
    EXPECT_EQ(params[1].default_value, 0.0);
}

TEST(ClapAdapter, TextsComeFromTheTableBothWays) {
    auto clap = loadGain();
    ASSERT_TRUE(clap);
    EXPECT_EQ(clap->text(0, 0.5), "0.0 dB");
    // 48 * 0.375 - 24 = -6.
    EXPECT_EQ(clap->text(0, 0.375), "-6.0 dB");
    EXPECT_EQ(clap->text(1, 0.0), "off");
    EXPECT_EQ(clap->text(1, 2.0), "32 smp");
    // Parsing inverts the display: "12" gives (12 + 24) / 48 = 0.75, and "48" samples give 48 / 16
    // = step 3. The unit may be missing or in another case and blanks may surround the number, but
    // a wrong unit, a word that is no number or an empty text is refused.
    const struct {
        std::size_t index;
        const char* text;
        bool taken;
        double plain;
    } cases[] = {
        {0, "-6 dB", true, 0.375}, {0, " 12 ", true, 0.75}, {0, "12 DB", true, 0.75}, {0, "5 Hz", false, 0},
        {0, "loud", false, 0},     {0, "", false, 0},       {1, "off", true, 0},      {1, "OFF", true, 0},
        {1, "32 smp", true, 2},    {1, "48", true, 3},      {1, "64", true, 4},
    };
    for (const auto& c : cases) {
        // Outside both parameters' ranges, so a conversion that reports success without writing a
        // value fails the comparison below.
        double plain = -1.0;
        EXPECT_EQ(clap->textToValue(c.index, c.text, plain), c.taken) << c.text;
        if (c.taken) {
            EXPECT_DOUBLE_EQ(plain, c.plain) << c.text;
        }
    }
}

TEST(ClapAdapter, ParameterChangesPlayAtTheirFramesAndFlushWhileNotProcessing) {
    auto clap = loadGain();
    ASSERT_TRUE(clap);
    // Not processing: the change reaches the core through flush.
    clap->setValue(0, 0.25);
    double plain = 0.0;
    ASSERT_TRUE(clap->value(0, plain));
    EXPECT_EQ(plain, 0.25);
    ASSERT_TRUE(clap->activate(44100.0, 512));
    Block block(64);
    ASSERT_EQ(block.run(*clap, 64), CLAP_PROCESS_CONTINUE);
    // Running the block has started processing, so the changes set next travel as events of the
    // following block instead of through flush.
    ASSERT_TRUE(clap->processing());
    EXPECT_EQ(block.outLeft[0], gainOf(0.25));
    // Processing: the change plays from its frame on, and out-of-range values are held to the range.
    clap->setValue(0, 0.75, 32);
    // Held to the maximum of 1, this plays as +24 dB on the last four frames, 60 to 63.
    clap->setValue(0, 7.0, 60);
    ASSERT_EQ(block.run(*clap, 64), CLAP_PROCESS_CONTINUE);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(block.outLeft[i], gainOf(i < 32 ? 0.25 : i < 60 ? 0.75 : 1.0)) << i;
    ASSERT_TRUE(clap->value(0, plain));
    EXPECT_EQ(plain, 1.0);
}

TEST(ClapAdapter, MidiOfABlockReachesTheCoreWholeAtItsFrames) {
    auto clap = loadGain();
    ASSERT_TRUE(clap);
    ASSERT_TRUE(clap->activate(44100.0, 4096));
    // 1500 notes, one every second frame: more than the adapter passes to the core at once.
    const std::uint32_t frames = 4096;
    for (std::uint32_t k = 0; k < 1500; ++k) {
        // Note on for the second channel. The key counts the notes modulo 128, so a lost, doubled
        // or swapped note shows up as a wrong key among the echoes.
        const std::uint8_t on[3] = {0x91, static_cast<std::uint8_t>(k % 128), 90};
        clap->queueMidi(2 * k, on);
    }
    Block block(frames);
    ASSERT_EQ(block.run(*clap, frames), CLAP_PROCESS_CONTINUE);
    std::vector<std::uint32_t> echoed;
    for (const ClapSent& s : clap->sent())
        if (s.kind == ClapSent::Kind::midi && s.bytes[0] == 0x91) {
            // echoed.size() is the number of echoes seen so far, hence the index k of the note
            // expected now. The status filter leaves out the note the core sends of its own
            // accord, which is on the first channel.
            EXPECT_EQ(s.bytes[1], echoed.size() % 128);
            EXPECT_EQ(s.bytes[2], 90);
            echoed.push_back(s.time);
        }
    // Has to be fatal: the loop below indexes 1500 entries.
    ASSERT_EQ(echoed.size(), 1500u);
    for (std::uint32_t k = 0; k < 1500; ++k) ASSERT_EQ(echoed[k], 2 * k) << k;
    // Times only grow in what the plug-in sent.
    for (std::size_t i = 1; i < clap->sent().size(); ++i) ASSERT_LE(clap->sent()[i - 1].time, clap->sent()[i].time);
}

TEST(ClapAdapter, NotesBothWays) {
    auto clap = loadGain();
    ASSERT_TRUE(clap);
    ASSERT_TRUE(clap->activate(44100.0, 512));
    const clap_plugin* plugin = clap->instance();
    // This test calls the plug-in's process directly, to pass its own event lists, so it must also
    // start and stop processing itself.
    ASSERT_TRUE(plugin->start_processing(plugin));
    RawEvents events;
    auto note = [](std::uint16_t type, std::uint32_t time, std::int16_t channel, std::int16_t key, double velocity) {
        clap_event_note n{};
        n.header = {sizeof n, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
        // -1 means that the host gives the note no id; the port index stays 0 from the value
        // initialization.
        n.note_id = -1;
        n.channel = channel;
        n.key = key;
        n.velocity = velocity;
        return n;
    };
    // In order: a full velocity note, a note on at velocity 0, its note off, a wildcard channel
    // (-1) and a key above 127. Times must not decrease within the list.
    events.notes = {note(CLAP_EVENT_NOTE_ON, 3, 2, 60, 1.0), note(CLAP_EVENT_NOTE_ON, 4, 0, 61, 0.0),
                    note(CLAP_EVENT_NOTE_OFF, 5, 0, 61, 0.5), note(CLAP_EVENT_NOTE_ON, 6, -1, 62, 1.0),
                    note(CLAP_EVENT_NOTE_ON, 7, 0, 200, 1.0)};
    events.notes[1].header.space_id = 0;
    const clap_input_events in{&events, RawEvents::size, RawEvents::get};
    const clap_output_events out{&events, RawEvents::push};
    Block block(16);
    clap_audio_buffer inputs{block.ins, nullptr, 2, 0, 0}, outputs{block.outs, nullptr, 2, 0, 0};
    clap_process process{};
    process.steady_time = 0;
    process.frames_count = 16;
    process.audio_inputs = &inputs;
    process.audio_outputs = &outputs;
    process.audio_inputs_count = process.audio_outputs_count = 1;
    process.in_events = &in;
    process.out_events = &out;
    ASSERT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_CONTINUE);
    // The block's own note, then the echoes: a note on at velocity 0 stays a note on; wildcards and
    // keys out of range are not notes the core can play.
    ASSERT_EQ(events.pushedNotes.size(), 4u);
    // Velocities pass through MIDI's 0..127: 0.5 * 127 = 63.5 becomes 64, so 64 / 127 comes back.
    // A velocity of 0 comes back as 1 / 127, because a MIDI note on with velocity 0 would mean
    // note off.
    const struct {
        std::uint16_t type;
        std::uint32_t time;
        std::int16_t channel, key;
        double velocity;
    } expected[] = {{CLAP_EVENT_NOTE_ON, 0, 0, gaintest::kBlockNote, gaintest::kBlockVelocity / 127.0},
                    {CLAP_EVENT_NOTE_ON, 3, 2, 60, 1.0},
                    {CLAP_EVENT_NOTE_ON, 4, 0, 61, 1 / 127.0},
                    {CLAP_EVENT_NOTE_OFF, 5, 0, 61, 64 / 127.0}};
    for (std::size_t i = 0; i < 4; ++i) {
        const clap_event_note& n = events.pushedNotes[i];
        EXPECT_EQ(n.header.size, sizeof(clap_event_note));
        EXPECT_EQ(n.header.type, expected[i].type) << i;
        EXPECT_EQ(n.header.time, expected[i].time) << i;
        EXPECT_EQ(n.channel, expected[i].channel) << i;
        EXPECT_EQ(n.key, expected[i].key) << i;
        EXPECT_EQ(n.port_index, 0);
        EXPECT_EQ(n.note_id, -1);
        EXPECT_DOUBLE_EQ(n.velocity, expected[i].velocity) << i;
    }
    // No output channel is declared constant, so the host has to read every sample.
    EXPECT_EQ(outputs.constant_mask, 0u);
    plugin->stop_processing(plugin);
}

TEST(ClapAdapter, StateIsTheCoreChunkThroughStreamsOfAnyPieceSize) {
    auto clap = loadGain();
    ASSERT_TRUE(clap);
    clap->setValue(0, 0.625);
    clap->setValue(1, 3.0);
    // The 12-byte state passes byte by byte, in uneven pieces (5, 5 and 2) and in one go; a stream
    // may transfer less than was asked for, so both directions have to loop.
    for (std::uint64_t piece : {1, 5, 4096}) {
        clap->streamPiece = piece;
        std::vector<std::uint8_t> state;
        ASSERT_TRUE(clap->saveState(state)) << piece;
        // A four-byte tag followed by two floats, gain and delay.
        ASSERT_EQ(state.size(), 12u);
        EXPECT_EQ(std::memcmp(state.data(), "TGC1", 4), 0);
        float gain = 0.0f, delay = 0.0f;
        std::memcpy(&gain, state.data() + 4, 4);
        std::memcpy(&delay, state.data() + 8, 4);
        EXPECT_EQ(gain, 0.625f);
        // The chunk holds the core's 0..1 value, not the host's plain one: step 3 of 4 is 0.75,
        // which loading turns back into 3.
        EXPECT_EQ(delay, 0.75f);

        auto other = loadGain();
        other->streamPiece = piece;
        ASSERT_TRUE(other->loadState(state));
        double plain = 0.0;
        ASSERT_TRUE(other->value(1, plain));
        EXPECT_EQ(plain, 3.0);
        ASSERT_TRUE(other->value(0, plain));
        EXPECT_EQ(plain, 0.625);
    }
    // Not a state of this plug-in: refused, nothing changes.
    for (const std::vector<std::uint8_t>& bad : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(12, 0),
                                                 std::vector<std::uint8_t>(13, 'T')}) {
        // The three cases are an empty state, one of the right length with a wrong tag, and one of
        // the wrong length. The gain checked below is the value set before the loop.
        EXPECT_FALSE(clap->loadState(bad));
        double plain = 0.0;
        ASSERT_TRUE(clap->value(0, plain));
        EXPECT_EQ(plain, 0.625);
    }
}

TEST(ClapAdapter, LatencyIsReportedInActivateAndAChangeWhileActiveAsksForARestart) {
    auto clap = loadGain();
    ASSERT_TRUE(clap);
    clap->setValue(1, 2.0);  // 32 frames, while deactivated: nothing to restart
    EXPECT_FALSE(clap->takeRestartRequest());
    ASSERT_TRUE(clap->activate(44100.0, 512));
    EXPECT_EQ(clap->latency(), 32u);
    EXPECT_EQ(clap->latencyChanges, 1);
    // CLAP lets the latency change only during activation, so a change while active can only ask
    // the host to restart; the new 16 frames are reported once it has deactivated and activated
    // again.
    clap->setValue(1, 1.0);
    EXPECT_TRUE(clap->takeRestartRequest());
    clap->deactivate();
    ASSERT_TRUE(clap->activate(44100.0, 512));
    EXPECT_EQ(clap->latency(), 16u);
    EXPECT_EQ(clap->latencyChanges, 2);
    // Activated again at the same latency: nothing to tell.
    clap->deactivate();
    ASSERT_TRUE(clap->activate(44100.0, 512));
    EXPECT_EQ(clap->latencyChanges, 2);
}

// Reduces what was sent to the order of gesture events and their values. MIDI is dropped because
// the core also sends notes, and begin and end get 0 since they carry no value.
std::vector<std::pair<ClapSent::Kind, double>> editsIn(const std::vector<ClapSent>& sent) {
    std::vector<std::pair<ClapSent::Kind, double>> edits;
    for (const ClapSent& s : sent)
        if (s.kind != ClapSent::Kind::midi) edits.push_back({s.kind, s.kind == ClapSent::Kind::value ? s.value : 0.0});
    return edits;
}

// The edit the test editor makes on a timer tick: a value enclosed by begin and end, so that a
// host can record it as one gesture.
const std::vector<std::pair<ClapSent::Kind, double>> kKnobTurn = {
    {ClapSent::Kind::begin, 0.0}, {ClapSent::Kind::value, 0.75}, {ClapSent::Kind::end, 0.0}};

TEST(ClapAdapter, TheEditorIdlesOnATimerAndItsEditsReachTheHost) {
    auto clap = loadGain();
    ASSERT_TRUE(clap);
    ASSERT_TRUE(clap->guiSupported(platform::windowSystem()));
    ASSERT_TRUE(clap->guiSupported(platform::kHeadlessParentApi));
    ASSERT_TRUE(clap->guiCreate(platform::kHeadlessParentApi));
    // Creating the editor registers its timer with the host, and destroying it has to remove that
    // timer again, as the end of the test checks.
    EXPECT_EQ(clap->timerCount(), 1u);
    std::uint32_t width = 0, height = 0;
    ASSERT_TRUE(clap->guiSize(width, height));
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 48u);
    std::vector<std::uint8_t> rgba(64 * 48 * 4, 0);
    // The headless parent only points at the pixels, so both must stay alive for as long as the
    // editor draws into them.
    platform::HeadlessParent parent{platform::kHeadlessParentMagic, 64, 48, rgba.data(), 0};
    clap_window window{};
    window.api = platform::kHeadlessParentApi;
    window.ptr = &parent;
    ASSERT_TRUE(clap->guiSetParent(window));
    ASSERT_TRUE(clap->guiShow());
    // 0.5 * 255 = 127.5, rounded to 128.
    EXPECT_EQ(rgba[0], 128);  // the gain of 0.5, drawn on opening

    // Not processing: the edit asks for a flush, which carries it to the host.
    clap->runTimers();
    EXPECT_TRUE(clap->sent().empty());
    // Carries out the flush the edit requested; until then nothing has been sent, as the line
    // above checks.
    clap->serviceMainThread();
    EXPECT_EQ(editsIn(clap->sent()), kKnobTurn);
    double plain = 0.0;
    ASSERT_TRUE(clap->value(0, plain));
    EXPECT_EQ(plain, 0.75);
    clap->runTimers();
    // The tick after the edit redraws with the new gain: 0.75 * 255 = 191.25, drawn as 191.
    EXPECT_EQ(rgba[0], 191);
    clap->guiDestroy();
    EXPECT_EQ(clap->timerCount(), 0u);
}

TEST(ClapAdapter, EditsWhileProcessingGoOutWithTheNextBlock) {
    auto clap = loadGain();
    ASSERT_TRUE(clap);
    ASSERT_TRUE(clap->activate(44100.0, 512));
    Block block(32);
    // Puts the plug-in into the processing state; what this block sent is then cleared, so that
    // only the edit's events are counted later.
    block.run(*clap, 32);
    clap->clearSent();
    ASSERT_TRUE(clap->guiCreate(platform::kHeadlessParentApi));
    std::vector<std::uint8_t> rgba(64 * 48 * 4, 0);
    platform::HeadlessParent parent{platform::kHeadlessParentMagic, 64, 48, rgba.data(), 0};
    clap_window window{};
    window.api = platform::kHeadlessParentApi;
    window.ptr = &parent;
    ASSERT_TRUE(clap->guiSetParent(window));
    clap->runTimers();
    // While processing, the next block carries the edit, so servicing the main thread must leave
    // the sent list empty.
    clap->serviceMainThread();  // no flush was asked for
    EXPECT_TRUE(clap->sent().empty());
    block.run(*clap, 32);
    EXPECT_EQ(editsIn(clap->sent()), kKnobTurn);
    for (const ClapSent& s : clap->sent()) {
        if (s.kind != ClapSent::Kind::midi) {
            // Edits go out at the first frame of the block, matching the sound, which has the new
            // gain from frame 0.
            EXPECT_EQ(s.time, 0u);
        }
    }
    // The core took the edit at once: the whole block plays at the new gain.
    EXPECT_EQ(block.outLeft[0], gainOf(0.75));
}

}  // namespace
