// The editor's edits on the main thread while another thread processes: they reach the host through
// the blocks in order, with nothing torn and the last value last, however many pile up between two
// blocks (run under ThreadSanitizer by the test command).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "clap/ClapPlugin.h"
#include "tests/clap/gain/GainCore.h"

namespace {

struct Collected {
    std::vector<clap_event_param_value> values;
    int begins = 0, ends = 0;
    static bool CLAP_CALL push(const clap_output_events* list, const clap_event_header* e) {
        auto* self = static_cast<Collected*>(list->ctx);
        const auto* value = reinterpret_cast<const clap_event_param_value*>(e);
        if (e->type == CLAP_EVENT_PARAM_VALUE && value->param_id == clapadapter::paramIdOfSymbol("gain"))
            self->values.push_back(*value);
        if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN) ++self->begins;
        if (e->type == CLAP_EVENT_PARAM_GESTURE_END) ++self->ends;
        return true;
    }
};

std::uint32_t CLAP_CALL noEvents(const clap_input_events*) { return 0; }
const clap_event_header* CLAP_CALL noEvent(const clap_input_events*, std::uint32_t) { return nullptr; }

TEST(ClapEditThreads, EditsWhileAnotherThreadProcessesArriveInOrder) {
    clap_host host{};
    host.clap_version = kClapVersion;
    host.name = "test";
    host.version = "1";
    const clap_plugin_descriptor descriptor{kClapVersion, "test", "test", "", "", "", "", "1", "", nullptr};
    auto* plugin = new clapadapter::ClapPlugin(&host, &descriptor, gaintest::makeGainCore());
    const clap_plugin* record = plugin->record();
    ASSERT_TRUE(record->init(record));
    ASSERT_TRUE(record->activate(record, 44100.0, 1, 64));
    ASSERT_TRUE(record->start_processing(record));

    std::vector<float> in(64, 0.5f), outLeft(64), outRight(64);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {outLeft.data(), outRight.data()};
    clap_audio_buffer inputs{ins, nullptr, 2, 0, 0}, outputs{outs, nullptr, 2, 0, 0};
    const clap_input_events none{nullptr, noEvents, noEvent};
    Collected collected;
    const clap_output_events out{&collected, Collected::push};
    clap_process block{};
    block.frames_count = 64;
    block.audio_inputs = &inputs;
    block.audio_outputs = &outputs;
    block.audio_inputs_count = block.audio_outputs_count = 1;
    block.in_events = &none;
    block.out_events = &out;

    constexpr int kEdits = 5000;
    std::atomic<bool> editing{true};
    std::thread audio([&] {
        while (editing.load()) record->process(record, &block);
    });
    for (int k = 1; k <= kEdits; ++k) {
        plugin->beginEditing(gaintest::kGain);
        plugin->editParameter(gaintest::kGain, static_cast<float>(k) / kEdits);
        plugin->endEditing(gaintest::kGain);
    }
    editing.store(false);
    audio.join();
    // What waited for room goes with the main thread's next turn after a block made room.
    for (int turn = 0; turn < 2; ++turn) {
        record->process(record, &block);
        record->on_main_thread(record);
    }
    record->process(record, &block);

    ASSERT_FALSE(collected.values.empty());
    EXPECT_EQ(collected.values.back().value, 1.0);
    // In the order made, though values the queue had no room for were left out.
    for (std::size_t i = 1; i < collected.values.size(); ++i)
        ASSERT_GT(collected.values[i].value, collected.values[i - 1].value) << i;
    // No gesture is left open, and none ends that did not begin.
    EXPECT_EQ(collected.begins, collected.ends);
    EXPECT_GE(collected.ends, 1);
    record->stop_processing(record);
    record->deactivate(record);
    record->destroy(record);
}

}  // namespace
