// The VST 3 adapter around the test core (gain-core/GainCore.cpp), loaded from its bundle and driven
// through plughost's VST 3 host as a DAW drives it: identifiers and interfaces, parameters from the
// table, sample-accurate changes, buses, MIDI both ways, latency and its announcement, state, the
// transport and the editor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/EditorWindow.h"
#include "tools/plughost/Vst3Instance.h"
#include "vst3/Text.h"

namespace {

using namespace vst3;
using plughost::SentMidi;
using plughost::Vst3Instance;

constexpr int32 kGain = 0, kLatency = 1;

std::unique_ptr<Vst3Instance> loadGain() {
    std::string error;
    auto plugin = Vst3Instance::load(GAIN_BUNDLE, &error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

float dbToGain(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

// A block of a constant input through the plug-in; the output's left channel comes back.
struct Block {
    explicit Block(int32 frames, float level = 1.0f) : in(2, std::vector<float>(frames, level)), out(2, std::vector<float>(frames)) {}
    std::vector<float> run(Vst3Instance& plugin) {
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        plugin.processReplacing(ins, outs, static_cast<int32>(in[0].size()));
        return out[0];
    }
    std::vector<std::vector<float>> in, out;
};

TEST(Vst3Identifiers, FollowThePlatformsByteOrder) {
    // The documented example: IComponent as E831FF31 F2D54301 928EBBEE 25697802.
#if DRUMLET_VST3_COM
    const unsigned char expected[16] = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                                        0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
#else
    const unsigned char expected[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                        0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
#endif
    EXPECT_EQ(std::memcmp(IComponent::iid.bytes, expected, 16), 0);
    auto plugin = loadGain();
    ASSERT_TRUE(plugin);
    const auto facts = plugin->describe();
    auto fact = [&](const std::string& name) {
        for (const auto& [key, value] : facts)
            if (key == name) return value;
        return std::string("(none)");
    };
    EXPECT_EQ(fact("class id"), "4D6F7276616E655447616E5465737431");
    EXPECT_EQ(fact("name"), "GainTest");
    EXPECT_EQ(fact("vendor"), "Morvane");
    EXPECT_EQ(fact("version"), "1.2.3");
    EXPECT_EQ(fact("category"), "Fx|Tools");
    EXPECT_EQ(fact("controller"), "single object");
    EXPECT_EQ(fact("inputs"), "2");
    EXPECT_EQ(fact("key inputs"), "2");
    EXPECT_EQ(fact("outputs"), "2");
    EXPECT_EQ(fact("midi input"), "yes");
    EXPECT_EQ(fact("midi output"), "yes");
    EXPECT_EQ(fact("editor"), "yes");
}

// One module, loaded by instances that come and go in any order, as a host's tracks do: each gets
// the factory and its components, and a state moves between them.
TEST(Vst3Module, SharedByInstancesThatComeAndGo) {
    auto first = loadGain();
    ASSERT_TRUE(first);
    first->setParam(kGain, 0.25f);
    auto second = loadGain();
    ASSERT_TRUE(second);
    second.reset();
    auto third = loadGain();
    ASSERT_TRUE(third);
    ASSERT_TRUE(third->setChunk(first->getChunk(false), false));
    first.reset();
    auto fourth = loadGain();
    ASSERT_TRUE(fourth);
    EXPECT_FLOAT_EQ(third->getParam(kGain), 0.25f);
    EXPECT_FLOAT_EQ(fourth->getParam(kGain), 0.8f);
}

// Every interface the one object implements is answered with the pointer of its own base, and a
// call through each lands in the object; anything else is refused with a null pointer.
TEST(Vst3Interfaces, AnsweredWithTheirOwnPointers) {
    auto plugin = loadGain();
    ASSERT_TRUE(plugin);
    FUnknown* component = plugin->component();
    const Uid answered[] = {FUnknown::iid,        IPluginBase::iid,      IComponent::iid,
                            IAudioProcessor::iid, IEditController::iid, IConnectionPoint::iid,
                            IMidiMapping::iid,    IProcessContextRequirements::iid};
    for (const Uid& iid : answered) {
        void* obj = nullptr;
        EXPECT_EQ(component->queryInterface(iid.bytes, &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        static_cast<FUnknown*>(obj)->release();
    }
    void* processor = nullptr;
    ASSERT_EQ(component->queryInterface(IAudioProcessor::iid.bytes, &processor), kResultOk);
    EXPECT_NE(processor, static_cast<void*>(component));
    EXPECT_EQ(static_cast<IAudioProcessor*>(processor)->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(static_cast<IAudioProcessor*>(processor)->canProcessSampleSize(kSample64), kResultFalse);
    static_cast<IAudioProcessor*>(processor)->release();
    void* none = &none;
    EXPECT_EQ(component->queryInterface(IPlugView::iid.bytes, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    char controllerCid[16];
    EXPECT_NE(plugin->component()->getControllerClassId(controllerCid), kResultOk);
}

TEST(Vst3Buses, MainStereoKeyInputOffUntilRoutedEventBusesBothWays) {
    auto plugin = loadGain();
    ASSERT_TRUE(plugin);
    IComponent* component = plugin->component();
    ASSERT_EQ(component->getBusCount(kAudio, kInput), 2);
    ASSERT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kOutput), 1);
    BusInfo bus{};
    ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.flags, kDefaultActive);
    EXPECT_EQ(bus.channelCount, 2);
    ASSERT_EQ(component->getBusInfo(kAudio, kInput, 1, bus), kResultOk);
    EXPECT_EQ(bus.busType, kAux);
    EXPECT_EQ(bus.flags, 0u);
    EXPECT_EQ(toUtf8(bus.name, 128), "Key");
    EXPECT_EQ(component->getBusInfo(kAudio, kInput, 2, bus), kInvalidArgument);
    ASSERT_EQ(component->getBusInfo(kEvent, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 16);

    // Mono and stereo are taken; what the core has no room for is refused and the buses stay.
    IAudioProcessor* processor = plugin->processor();
    SpeakerArrangement monoIn[2] = {kArrangementMono, kArrangementStereo}, out = kArrangementStereo;
    EXPECT_EQ(processor->setBusArrangements(monoIn, 2, &out, 1), kResultTrue);
    SpeakerArrangement got = 0;
    processor->getBusArrangement(kInput, 0, got);
    EXPECT_EQ(got, kArrangementMono);
    SpeakerArrangement surround[2] = {0x3F, kArrangementStereo};
    EXPECT_EQ(processor->setBusArrangements(surround, 2, &out, 1), kResultFalse);
    processor->getBusArrangement(kInput, 0, got);
    EXPECT_EQ(got, kArrangementMono);
    EXPECT_EQ(processor->setBusArrangements(monoIn, 1, &out, 1), kResultFalse);
}

TEST(Vst3Parameters, DescribedFromTheTable) {
    auto plugin = loadGain();
    ASSERT_TRUE(plugin);
    IEditController* controller = plugin->controller();
    // The table's two, then one hidden parameter per MIDI controller, aftertouch and bend per channel.
    ASSERT_EQ(controller->getParameterCount(), 2 + 16 * 130);
    ASSERT_EQ(plugin->numParams(), 2);
    ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(0, info), kResultOk);
    EXPECT_EQ(info.id, 0u);
    EXPECT_EQ(toUtf8(info.title, 128), "Gain");
    EXPECT_EQ(toUtf8(info.units, 128), "dB");
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.8f);
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    ASSERT_EQ(controller->getParameterInfo(1, info), kResultOk);
    EXPECT_EQ(toUtf8(info.title, 128), "Latency");
    EXPECT_EQ(info.stepCount, 4);
    ASSERT_EQ(controller->getParameterInfo(2 + 130 + kPitchBend, info), kResultOk);
    EXPECT_EQ(toUtf8(info.title, 128), "Pitch Bend ch 2");
    EXPECT_EQ(info.flags, ParameterInfo::kIsHidden);
    EXPECT_EQ(controller->getParameterInfo(2 + 16 * 130, info), kInvalidArgument);

    struct Text {
        ParamID id;
        double value;
        const char* text;
    };
    // Display and label as one text; and back, from that text or a plain number in the unit.
    for (const Text& t : {Text{0, 0.7, "-6.0 dB"}, Text{0, 0.0, "-48.0 dB"}, Text{1, 0.0, "off"}, Text{1, 0.5, "200 frames"}}) {
        String128 shown{};
        ASSERT_EQ(controller->getParamStringByValue(t.id, t.value, shown), kResultOk);
        EXPECT_EQ(toUtf8(shown, 128), t.text);
        ParamValue back = -1.0;
        ASSERT_EQ(controller->getParamValueByString(t.id, shown, back), kResultOk) << t.text;
        EXPECT_NEAR(back, t.value, 1e-6) << t.text;
    }
    String128 typed{};
    copyUtf16(typed, 128, "6");
    ParamValue value = 0.0;
    ASSERT_EQ(controller->getParamValueByString(0, typed, value), kResultOk);
    EXPECT_NEAR(value, 0.9, 1e-6);
    copyUtf16(typed, 128, "loud");
    EXPECT_EQ(controller->getParamValueByString(0, typed, value), kResultFalse);

    // Plain values: a step's number, else the normalized value; exact inverses both ways.
    EXPECT_EQ(controller->normalizedParamToPlain(1, 0.75), 3.0);
    EXPECT_EQ(controller->plainParamToNormalized(1, 3.0), 0.75);
    for (double v : {0.0, 0.123456789, 0.5, 0.8, 1.0}) {
        EXPECT_EQ(controller->plainParamToNormalized(0, controller->normalizedParamToPlain(0, v)), v);
        EXPECT_EQ(controller->normalizedParamToPlain(0, v), v);
    }
    for (int step = 0; step <= 4; ++step)
        EXPECT_EQ(controller->normalizedParamToPlain(1, controller->plainParamToNormalized(1, step)), step);
    const ParamID bendCh1 = 0x10000 + kPitchBend;
    EXPECT_EQ(controller->normalizedParamToPlain(bendCh1, 1.0), 16383.0);
}

TEST(Vst3Parameters, HostValuesReachTheCoreAtTheirFrames) {
    auto plugin = loadGain();
    ASSERT_TRUE(plugin);
    plugin->setParam(kGain, 0.8f);  // 0 dB
    plugin->resume();
    plugin->setParamAt(kGain, 0.7f, 100);  // -6 dB from frame 100
    Block block(256);
    const std::vector<float> out = block.run(*plugin);
    EXPECT_FLOAT_EQ(out[99], 1.0f);
    EXPECT_FLOAT_EQ(out[100], dbToGain(-6.0));
    EXPECT_FLOAT_EQ(out[255], dbToGain(-6.0));
    EXPECT_FLOAT_EQ(plugin->getParam(kGain), 0.7f);
}

// A value the host gives the controller is the core's at once, in the state the host saves next,
// before any process call has passed it on; the same value in the queue after it changes nothing.
TEST(Vst3Parameters, TheControllerSetsTheCoreAtOnce) {
    auto plugin = loadGain();
    ASSERT_TRUE(plugin);
    IEditController* controller = plugin->controller();
    plugin->resume();
    ASSERT_EQ(controller->setParamNormalized(kLatency, 0.25), kResultOk);
    EXPECT_FLOAT_EQ(static_cast<float>(controller->getParamNormalized(kLatency)), 0.25f);
    plughost::Vst3MemoryStream state;
    ASSERT_EQ(plugin->component()->getState(&state), kResultOk);
    float saved = 0.0f;
    std::memcpy(&saved, state.data().data() + 12, 4);
    EXPECT_EQ(saved, 0.25f);
    ASSERT_EQ(controller->setParamNormalized(kGain, 0.7), kResultOk);  // -6 dB
    plugin->setParamAt(kGain, 0.7f, 100);
    const std::vector<float> out = Block(256).run(*plugin);
    EXPECT_EQ(out[99], 0.0f);  // the latency's 100 frames
    EXPECT_FLOAT_EQ(out[100], dbToGain(-6.0));
}

TEST(Vst3Audio, KeyInputOnlyWhenRoutedAndInPlaceBuffersAlike) {
    auto plugin = loadGain();
    ASSERT_TRUE(plugin);
    plugin->setParam(kGain, 0.8f);
    plugin->resume();
    Block block(64, 0.5f);
    EXPECT_FLOAT_EQ(block.run(*plugin)[10], 0.5f);
    plugin->suspend();
    plugin->routeKey({std::vector<float>(128, 0.25f)});
    plugin->resume();
    EXPECT_FLOAT_EQ(block.run(*plugin)[10], 0.75f);

    // The host's input and output the same memory.
    std::vector<float> left(64, 0.5f), right(64, 0.5f);
    float* channels[2] = {left.data(), right.data()};
    plugin->processReplacing(channels, channels, 64);
    EXPECT_FLOAT_EQ(left[0], 0.75f);
    EXPECT_FLOAT_EQ(right[63], 0.75f);
}

TEST(Vst3Midi, NotesControllersAndBendComeBackAtTheirFrames) {
    auto plugin = loadGain();
    ASSERT_TRUE(plugin);
    plugin->transport.provideTime = false;
    plugin->resume();
    const std::vector<SentMidi> sent = {
        {5, {0x93, 40, 100}},   // note on, channel 4
        {7, {0xB2, 7, 99}},     // controller 7 on channel 3, through the MIDI mapping
        {7, {0x90, 41, 1}},     // a note at the controller's frame comes after it
        {20, {0xE0, 0x11, 0x45}},  // bend
        {30, {0x83, 40, 0}},    // note off
        {40, {0xD1, 33, 0}},    // channel aftertouch
    };
    plugin->sendMidi(sent);
    Block block(64);
    block.run(*plugin);
    std::vector<SentMidi> expected = {{0, {0x90, 60, 100}}};  // the block's own note, first
    expected.insert(expected.end(), {{5, {0x93, 40, 100}}, {7, {0xB2, 7, 99}}, {7, {0x90, 41, 1}},
                                     {20, {0xE0, 0x11, 0x45}}, {30, {0x83, 40, 0}}, {40, {0xD1, 33, 0}},
                                     {63, {0x80, 60, 64}}});
    // Controller 7 set the gain: the host hears of it as an output parameter change.
    ASSERT_EQ(plugin->reported.size(), 1u);
    EXPECT_EQ(plugin->reported[0].first, 0u);
    EXPECT_FLOAT_EQ(static_cast<float>(plugin->reported[0].second), 99 / 127.0f);
    ASSERT_EQ(plugin->sentMidi.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(plugin->sentMidi[i].deltaFrames, expected[i].deltaFrames) << i;
        EXPECT_EQ(std::memcmp(plugin->sentMidi[i].bytes, expected[i].bytes, 3), 0)
            << i << ": " << int(plugin->sentMidi[i].bytes[0]) << " " << int(plugin->sentMidi[i].bytes[1]) << " "
            << int(plugin->sentMidi[i].bytes[2]);
    }
}

TEST(Vst3Latency, ReportedAnnouncedAndDelayedBy) {
    auto plugin = loadGain();
    ASSERT_TRUE(plugin);
    plugin->setParam(kGain, 0.8f);
    plugin->setParam(kLatency, 0.5f);
    ASSERT_EQ(plugin->restarts.size(), 1u);
    EXPECT_EQ(plugin->restarts[0], kLatencyChanged);
    EXPECT_EQ(plugin->latency(), 200);
    plugin->resume();
    Block block(512);
    const std::vector<float> out = block.run(*plugin);
    EXPECT_EQ(out[199], 0.0f);
    EXPECT_FLOAT_EQ(out[200], 1.0f);

    // A change the audio thread makes waits for the main thread: a call of the host there passes it
    // on, and the host restarts processing before its next block.
    plugin->setParamAt(kLatency, 0.25f, 10);
    block.run(*plugin);
    EXPECT_EQ(plugin->restarts.size(), 1u);
    plugin->controller()->setParamNormalized(kGain, 0.8);
    ASSERT_EQ(plugin->restarts.size(), 2u);
    EXPECT_EQ(plugin->restarts[1], kLatencyChanged);
    EXPECT_EQ(plugin->latency(), 100);
    EXPECT_EQ(plugin->ioChanges, 2);
}

TEST(Vst3State, TheCoresChunkReadFromAnyStream) {
    auto plugin = loadGain();
    ASSERT_TRUE(plugin);
    plugin->setParam(kGain, 0.25f);
    plugin->setParam(kLatency, 0.75f);
    const std::vector<std::uint8_t> chunk = plugin->getChunk(false);
    ASSERT_EQ(chunk.size(), 16u);
    EXPECT_EQ(std::memcmp(chunk.data(), "GNTS", 4), 0);

    auto other = loadGain();
    ASSERT_TRUE(other);
    // A stream that gives three bytes a read: the whole chunk is read nonetheless.
    plughost::Vst3MemoryStream stream(chunk);
    stream.mostPerRead = 3;
    ASSERT_EQ(other->component()->setState(&stream), kResultOk);
    EXPECT_FLOAT_EQ(other->getParam(kGain), 0.25f);
    EXPECT_FLOAT_EQ(other->getParam(kLatency), 0.75f);
    EXPECT_EQ(other->latency(), 300);
    EXPECT_EQ(other->getChunk(false), chunk);

    // What is no chunk of the plug-in's changes nothing.
    std::vector<std::uint8_t> wrong = chunk;
    wrong[0] = 'X';
    EXPECT_FALSE(other->setChunk(wrong, false));
    EXPECT_FALSE(other->setChunk({}, false));
    EXPECT_EQ(other->getChunk(false), chunk);

    // The controller's own state is empty and taken as it is.
    plughost::Vst3MemoryStream controllerState;
    EXPECT_EQ(other->controller()->getState(&controllerState), kResultOk);
    EXPECT_TRUE(controllerState.data().empty());
    EXPECT_EQ(other->controller()->setState(&controllerState), kResultOk);
    EXPECT_EQ(other->getChunk(false), chunk);
}

TEST(Vst3Transport, ReachesTheCoreAsTheHostReportsIt) {
    auto plugin = loadGain();
    ASSERT_TRUE(plugin);
    plugin->transport.tempo = 90.0;
    plugin->transport.locate(5.5, plugin->sampleRate);
    plugin->resume();
    Block block(32);
    block.run(*plugin);
    auto controller = [&](int number) {
        for (const SentMidi& m : plugin->sentMidi)
            if (m.bytes[0] == 0xB0 && m.bytes[1] == number) return int(m.bytes[2]);
        return -1;
    };
    EXPECT_EQ(controller(1), 5);
    EXPECT_EQ(controller(2), 90);
    EXPECT_EQ(controller(3), 1);
    plugin->sentMidi.clear();
    plugin->transport.provideTime = false;
    block.run(*plugin);
    EXPECT_EQ(controller(1), -1);
}

TEST(Vst3Editor, DrawsInAHeadlessParentAndOpensAgain) {
    auto plugin = loadGain();
    ASSERT_TRUE(plugin);
    plugin->setParam(kGain, 1.0f);
    ASSERT_TRUE(plugin->hasEditor());
    int width = 0, height = 0;
    ASSERT_TRUE(plugin->editorSize(width, height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    for (int round = 0; round < 2; ++round) {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
        platform::HeadlessParent parent{platform::kHeadlessParentMagic, width, height, rgba.data(), 0};
        plugin->offerHeadlessParent = true;
        ASSERT_TRUE(plugin->openEditor(&parent)) << round;
        plugin->idleEditor();
        plugin->closeEditor();
        EXPECT_EQ(parent.presents, 1) << round;
        EXPECT_EQ(rgba[0], 255);
        EXPECT_EQ(rgba[3], 255);
    }
}

}  // namespace
