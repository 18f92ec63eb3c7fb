/*
 * Loads a plug-in module, makes its first audio class with an edit controller, and runs both as a
 * host does. open() builds everything in a fixed order and the destructor takes it down from
 * whatever stage was reached. Arrangements, setup and buses are settled in resume(), while the
 * plug-in is inactive, and the flag active guards that. Values, edits and MIDI collect between
 * blocks in pendingParameters, edited and pendingMidi; processReplacing() turns them into one
 * process call, then passes the plug-in's own changes to the controller and its events to
 * sentMidi. Parameter indexes are positions in ids, not the controller's own.
 */
#include "tools/plughost/Vst3Instance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/EditorWindow.h"
#include "tools/plughost/PluginFile.h"
#include "vst3/Text.h"

namespace plughost {

using namespace vst3;

namespace {

using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void*);
using InitDllProc = bool (*)();

// Writes the 16 bytes of a class id as 32 upper-case hex digits, in memory order.
std::string hexOf(const char* bytes) {
    std::string text;
    char part[3];
    for (int i = 0; i < 16; ++i) {
        // The cast matters where char is signed: byte F0 would widen to FFFFFFF0 and be cut to
        // "FF" by the three-byte buffer.
        std::snprintf(part, sizeof part, "%02X", static_cast<unsigned char>(bytes[i]));
        text += part;
    }
    return text;
}

// The module inside a bundle folder for this build's platform: NAME.vst3/Contents/<arch>/NAME.<ext>.
std::string binaryOf(const std::string& path) {
    std::error_code failed;
    // The error_code form does not throw. A plain file, or a path that does not exist, is returned
    // unchanged, and open() then reports what is missing.
    if (!std::filesystem::is_directory(path, failed)) return path;
    const std::filesystem::path bundle(path);
    const std::string name = bundle.stem().string();
    return (bundle / "Contents" / DRUMLET_VST3_ARCH / (name + DRUMLET_VST3_SUFFIX)).string();
}

// The host's context, one for the process as a DAW has: a module loaded by several instances keeps
// the context its factory was given for as long as any of them holds the factory.
Vst3HostApplication& hostApplication() {
    // Built at the first call and kept until the process ends, so it outlives each instance that
    // passes its address to a plug-in.
    static Vst3HostApplication context;
    return context;
}

// One bit stands for one speaker. Mono has a speaker bit of its own in VST 3, so it can't come
// from the formula, which would give a lone left speaker. Other counts set the lowest bits: 4
// channels give binary 1111, and 0 channels give an empty arrangement.
SpeakerArrangement arrangementOf(int32 channels) {
    return channels == 1 ? kArrangementMono : channels == 2 ? kArrangementStereo : (SpeakerArrangement{1} << channels) - 1;
}

// Each pass clears the lowest set bit, so the passes count the speakers: binary 1011 takes three.
// This holds for mono too, wherever its single bit sits.
int32 channelsOf(SpeakerArrangement arrangement) {
    int32 count = 0;
    for (; arrangement; arrangement &= arrangement - 1) ++count;
    return count;
}

}  // namespace

// When open() fails, the half-built instance is destroyed here, so the destructor must cope with a
// stop at each step of open(). The reason is already in error by then.
std::unique_ptr<Vst3Instance> Vst3Instance::load(const std::string& path, std::string* error) {
    std::unique_ptr<Vst3Instance> instance(new Vst3Instance());
    if (!instance->open(binaryOf(path), error)) return nullptr;
    return instance;
}

// Returns at the first step that fails, with the reason in error unless that is null. Nothing is
// undone here apart from objects that refused to initialize; the rest is left to the destructor.
bool Vst3Instance::open(const std::string& binary, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::error_code failed;
    const auto status = std::filesystem::status(binary, failed);
    if (failed || !std::filesystem::is_regular_file(status)) return fail("cannot load " + binary + ": no such module");
    std::string message;
    // Comes before the library is opened, because loading a module already runs its static
    // initializers.
    if (!checkPluginFile(binary, message)) return fail("cannot load " + binary + ": " + message);
    if (!library.open(binary, &message)) return fail("cannot load " + binary + ": " + message);
    // Linux hosts hand the module its handle right after loading; Windows hosts call InitDll if it has one.
    if (auto entry = reinterpret_cast<ModuleEntryProc>(library.symbol("ModuleEntry"))) {
        if (!entry(library.nativeHandle())) return fail(binary + ": ModuleEntry refused to start");
        // Looked up only once the entry call has succeeded, so a module that refused to start gets
        // no exit call from the destructor.
        moduleExit = reinterpret_cast<bool (*)()>(library.symbol("ModuleExit"));
    } else if (auto init = reinterpret_cast<InitDllProc>(library.symbol("InitDll"))) {
        if (!init()) return fail(binary + ": InitDll refused to start");
        moduleExit = reinterpret_cast<bool (*)()>(library.symbol("ExitDll"));
    }
    auto getFactory = reinterpret_cast<GetFactoryProc>(library.symbol("GetPluginFactory"));
    if (!getFactory) return fail(binary + " exports no GetPluginFactory");
    factory.adopt(getFactory());
    if (!factory) return fail(binary + ": GetPluginFactory returned no factory");
    Owned<IPluginFactory2> factory2;
    Owned<IPluginFactory3> factory3;
    // Both newer factory interfaces are optional. Either may stay null, and each use below tests
    // for that.
    factory2.adopt(ask<IPluginFactory2>(factory.get()));
    factory3.adopt(ask<IPluginFactory3>(factory.get()));
    if (factory3) factory3->setHostContext(&hostApplication());
    PFactoryInfo factoryInfo{};
    // The text fields have a fixed size and may be filled to the last byte without a terminator,
    // so the length is bounded. This vendor is the fallback: a class that names its own replaces
    // it below.
    if (factory->getFactoryInfo(&factoryInfo) == kResultOk) vendor.assign(factoryInfo.vendor, strnlen(factoryInfo.vendor, 64));

    // The first audio module class.
    char cid[16] = {};
    bool found = false;
    // Stops at the first match. A class whose info can't be read is passed over rather than ending
    // the search.
    for (int32 i = 0; i < factory->countClasses() && !found; ++i) {
        PClassInfo info{};
        if (factory->getClassInfo(i, &info) != kResultOk || std::strncmp(info.category, kAudioModuleClass, 32) != 0) continue;
        found = true;
        std::memcpy(cid, info.cid, 16);
        className.assign(info.name, strnlen(info.name, 64));
        PClassInfo2 info2{};
        if (factory2 && factory2->getClassInfo2(i, &info2) == kResultOk) {
            subCategories.assign(info2.subCategories, strnlen(info2.subCategories, 128));
            if (info2.vendor[0]) vendor.assign(info2.vendor, strnlen(info2.vendor, 64));
            version.assign(info2.version, strnlen(info2.version, 64));
            sdkVersion.assign(info2.sdkVersion, strnlen(info2.sdkVersion, 64));
        }
        PClassInfoW infoW{};
        // The Unicode name, when there is one, replaces the plain name taken from the first info.
        if (factory3 && factory3->getClassInfoUnicode(i, &infoW) == kResultOk) className = toUtf8(infoW.name, 64);
    }
    if (!found) return fail(binary + " has no audio module class");
    std::memcpy(classIdBytes, cid, 16);
    classIdText = hexOf(cid);

    void* obj = nullptr;
    if (factory->createInstance(cid, IComponent::iid.bytes, &obj) != kResultOk || !obj)
        return fail(binary + ": the component could not be made");
    componentObject.adopt(static_cast<IComponent*>(obj));
    if (componentObject->initialize(&hostApplication()) != kResultOk) {
        // Dropped at once so that the destructor does not call terminate() on a component that was
        // never initialized. The controller below is treated the same way.
        componentObject.reset();
        return fail(binary + ": the component refused to initialize");
    }
    // One object that is its own controller, or a controller class of its own, connected to it.
    controllerObject.adopt(ask<IEditController>(componentObject.get()));
    if (!controllerObject) {
        char controllerCid[16] = {};
        if (componentObject->getControllerClassId(controllerCid) == kResultOk &&
            factory->createInstance(controllerCid, IEditController::iid.bytes, &obj) == kResultOk && obj) {
            controllerObject.adopt(static_cast<IEditController*>(obj));
            if (controllerObject->initialize(&hostApplication()) != kResultOk) controllerObject.reset();
        }
        if (!controllerObject) return fail(binary + ": the plug-in has no edit controller");
        // Set only when a second object exists and is initialized. It decides whether the
        // destructor terminates the controller by itself and whether state has to be handed to it
        // separately.
        separateController = true;
        componentPoint.adopt(ask<IConnectionPoint>(componentObject.get()));
        controllerPoint.adopt(ask<IConnectionPoint>(controllerObject.get()));
        if (componentPoint && controllerPoint) {
            // Connected in both directions, since each connection point can send only to the peer
            // it was given.
            componentPoint->connect(controllerPoint.get());
            controllerPoint->connect(componentPoint.get());
        }
    }
    // The index is looked up in ids, which leaves out hidden parameters and is still empty while
    // the handler is first set. Such an edit is recorded with index -1, yet its value still
    // reaches the processor, because edited is kept by parameter id.
    handler.onEdit = [this](int kind, ParamID id, ParamValue value) {
        const auto at = std::find(ids.begin(), ids.end(), id);
        const int32 index = at == ids.end() ? -1 : static_cast<int32>(at - ids.begin());
        if (kind == 1) {
            // The host passes an edit on to the processor, as automation of the next block.
            {
                // The list is shared with getParam() and processReplacing(), which take the same
                // lock.
                const std::lock_guard<std::mutex> hold(editsLock);
                edited.emplace_back(id, value);
            }
            editCalls.push_back({EditCall::Kind::automate, index, static_cast<float>(value)});
        } else {
            editCalls.push_back({kind == 0 ? EditCall::Kind::begin : EditCall::Kind::end, index, 0.0f});
        }
    };
    handler.onRestart = [this](int32 flags) {
        restarts.push_back(flags);
        if (flags & (kLatencyChanged | kIoChanged)) {
            ++ioChanges;
            // The plug-in is not restarted inside its own callback; the next processReplacing()
            // does it before laying out buffers. An inactive plug-in needs no restart, as resume()
            // negotiates afresh.
            restartPending = active;
        }
    };
    controllerObject->setComponentHandler(&handler);
    if (separateController) {
        // A separate controller knows nothing yet of the component's values, so it receives the
        // component's state. The rewind is needed because the same stream was just written and
        // would otherwise be read from where the writing stopped.
        Vst3MemoryStream state;
        if (componentObject->getState(&state) == kResultOk) {
            state.rewind();
            controllerObject->setComponentState(&state);
        }
    }
    processorObject.adopt(ask<IAudioProcessor>(componentObject.get()));
    if (!processorObject) return fail(binary + ": the component has no audio processor");
    // Optional: without a mapping, processReplacing() drops controllers, channel aftertouch and
    // pitch bend.
    midiMapping.adopt(ask<IMidiMapping>(controllerObject.get()));

    for (int32 i = 0; i < controllerObject->getParameterCount(); ++i) {
        ParameterInfo info{};
        // Skipping hidden parameters shifts the numbering. If the second of three is hidden, the
        // plug-in's index 2 becomes 1 here. ids, titles and units grow together, so one index
        // serves all three.
        if (controllerObject->getParameterInfo(i, info) != kResultOk || (info.flags & ParameterInfo::kIsHidden)) continue;
        ids.push_back(info.id);
        titles.push_back(toUtf8(info.title, 128));
        units.push_back(toUtf8(info.units, 128));
    }
    audioInputs = componentObject->getBusCount(kAudio, kInput);
    audioOutputs = componentObject->getBusCount(kAudio, kOutput);
    eventInputs = componentObject->getBusCount(kEvent, kInput);
    eventOutputs = componentObject->getBusCount(kEvent, kOutput);
    BusInfo bus{};
    if (audioInputs > 0 && componentObject->getBusInfo(kAudio, kInput, 0, bus) == kResultOk) mainInBus = bus.channelCount;
    // The second audio input is taken as the key input, and further inputs are not measured. A bus
    // whose info can't be read leaves its count as it was.
    if (audioInputs > 1 && componentObject->getBusInfo(kAudio, kInput, 1, bus) == kResultOk) keyBus = bus.channelCount;
    if (audioOutputs > 0 && componentObject->getBusInfo(kAudio, kOutput, 0, bus) == kResultOk) outBus = bus.channelCount;
    if (outBus <= 0) return fail(binary + ": the plug-in has no audio output");
    // These are the counts in use, starting from the plug-in's defaults. resume() may change them,
    // while mainInBus, keyBus and outBus keep what the plug-in first declared.
    mainInChannels = mainInBus;
    keyChannels = keyBus;
    outChannels = outBus;
    applySetup();
    return true;
}

// Shutdown in the host's order, the module unloaded last.
Vst3Instance::~Vst3Instance() {
    closeEditor();
    // Covers a view that hasEditor() created but nobody opened, which closeEditor() leaves alone.
    // It has to go before its controller.
    view.reset();
    if (active) suspend();
    // The two points refer to each other, so the link is cut before either side is terminated.
    if (componentPoint && controllerPoint) {
        componentPoint->disconnect(controllerPoint.get());
        controllerPoint->disconnect(componentPoint.get());
    }
    componentPoint.reset();
    controllerPoint.reset();
    midiMapping.reset();
    // The handler is a member of this instance, so the controller must let go of it before the
    // instance is gone.
    if (controllerObject) controllerObject->setComponentHandler(nullptr);
    // With a single object, the component's terminate() below serves both roles; calling it here
    // as well would terminate the same object twice.
    if (controllerObject && separateController) controllerObject->terminate();
    if (componentObject) componentObject->terminate();
    // Releasing these runs code inside the module, so it must happen before the module's exit call
    // and before the library is closed.
    processorObject.reset();
    controllerObject.reset();
    componentObject.reset();
    factory.reset();
    if (moduleExit) moduleExit();
    library.close();
}

// Reports the declared bus sizes rather than those resume() settled on. Latency and tail are asked
// of the processor at the time of the call, and the editor line may create the view.
std::vector<std::pair<std::string, std::string>> Vst3Instance::describe() {
    return {
        {"name", className},
        {"vendor", vendor},
        {"version", version},
        {"format", "VST 3 (" + sdkVersion + ")"},
        {"class id", classIdText},
        {"category", subCategories},
        {"controller", separateController ? "separate" : "single object"},
        {"inputs", std::to_string(mainInBus)},
        {"key inputs", std::to_string(keyBus)},
        {"outputs", std::to_string(outBus)},
        {"latency", std::to_string(latency())},
        {"tail", std::to_string(processorObject->getTailSamples())},
        {"midi input", eventInputs > 0 ? "yes" : "no"},
        {"midi output", eventOutputs > 0 ? "yes" : "no"},
        {"editor", hasEditor() ? "yes" : "no"},
    };
}

// A negative index becomes a huge unsigned one, so at() throws std::out_of_range for it just as
// for one past the end.
std::string Vst3Instance::paramName(int index) { return titles.at(static_cast<std::size_t>(index)); }
std::string Vst3Instance::paramLabel(int index) { return units.at(static_cast<std::size_t>(index)); }

// Formats the value getParam() returns, so a value still waiting for the next block is shown too.
// The text is empty when the controller refuses.
std::string Vst3Instance::paramDisplay(int index) {
    String128 text{};
    if (controllerObject->getParamStringByValue(paramId(index), getParam(index), text) != kResultOk) return {};
    return toUtf8(text, 128);
}

// A value set and not yet processed is the host's to show; after that, the controller's.
float Vst3Instance::getParam(int index) {
    const ParamID id = paramId(index);
    {
        const std::lock_guard<std::mutex> hold(editsLock);
        // Searched from the back, so the newest of several edits to one parameter wins.
        for (auto at = edited.rbegin(); at != edited.rend(); ++at)
            if (at->first == id) return static_cast<float>(at->second);
    }
    for (int32 q = pendingParameters.getParameterCount() - 1; q >= 0; --q) {
        IParamValueQueue* queue = pendingParameters.getParameterData(q);
        int32 offset = 0;
        ParamValue value = 0.0;
        // The last point is the value the parameter ends the block with: points 0.2 at frame 0 and
        // 0.7 at frame 64 give 0.7.
        if (queue->getParameterId() == id && queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
            return static_cast<float>(value);
    }
    return static_cast<float>(controllerObject->getParamNormalized(id));
}

// As a host's generic editor does: the controller is told, and the processor gets the value at the
// start of the next block.
void Vst3Instance::setParam(int index, float value) {
    controllerObject->setParamNormalized(paramId(index), value);
    pendingParameters.add(paramId(index), 0, value);
}

// The frame is an offset into the next block. Unlike setParam(), this does not tell the
// controller.
void Vst3Instance::setParamAt(int index, float value, int32 frame) { pendingParameters.add(paramId(index), frame, value); }

// Starts the key signal from its beginning. An empty list means no key. Route it before resume(),
// which activates the key bus only if a signal is present.
void Vst3Instance::routeKey(std::vector<std::vector<float>> channels) {
    keyInput = std::move(channels);
    keyPosition = 0;
}

void Vst3Instance::setSampleRate(float rate) {
    sampleRate = rate;
    applySetup();
}

void Vst3Instance::setBlockSize(int32 frames) {
    blockSize = frames;
    applySetup();
}

// Only while inactive, as the interface allows; a running plug-in keeps its setup until resumed.
void Vst3Instance::applySetup() {
    if (active) return;
    ProcessSetup setup{processLevel == 4 ? kOffline : kRealtime, kSample32, blockSize, sampleRate};
    processorObject->setupProcessing(setup);
}

// Arrangements, setup and bus activation must all come before setActive(), since VST 3 allows them
// only on an inactive component. Calling this while active does nothing.
void Vst3Instance::resume() {
    if (active) return;
    // A mono file feeds a mono main input; the key input keeps the plug-in's own arrangement.
    std::vector<SpeakerArrangement> ins(static_cast<std::size_t>(std::max(audioInputs, 0)));
    // Starts from the plug-in's own arrangement for each input, so that only the main one is
    // changed in the request.
    for (int32 i = 0; i < audioInputs; ++i) processorObject->getBusArrangement(kInput, i, ins[static_cast<std::size_t>(i)]);
    if (audioInputs > 0) ins[0] = arrangementOf(std::min(mainInBus, inputConnected[1] ? 2 : 1));
    // At most stereo is requested, even from a wider output bus.
    SpeakerArrangement out = arrangementOf(std::min(outBus, 2));
    if (processorObject->setBusArrangements(ins.data(), audioInputs, &out, 1) != kResultTrue) {
        // A plug-in that refuses may keep its old arrangement or choose another, so the real one
        // is read back. The channel counts below, and with them the buffers of each block, follow
        // that answer.
        for (int32 i = 0; i < audioInputs; ++i) processorObject->getBusArrangement(kInput, i, ins[static_cast<std::size_t>(i)]);
        processorObject->getBusArrangement(kOutput, 0, out);
    }
    if (audioInputs > 0) mainInChannels = channelsOf(ins[0]);
    if (keyBusIndex() >= 0) keyChannels = channelsOf(ins[static_cast<std::size_t>(keyBusIndex())]);
    outChannels = channelsOf(out);
    applySetup();
    for (int32 i = 0; i < audioInputs; ++i) componentObject->activateBus(kAudio, kInput, i, i != keyBusIndex() || !keyInput.empty());
    for (int32 i = 0; i < audioOutputs; ++i) componentObject->activateBus(kAudio, kOutput, i, 1);
    for (int32 i = 0; i < eventInputs; ++i) componentObject->activateBus(kEvent, kInput, i, 1);
    for (int32 i = 0; i < eventOutputs; ++i) componentObject->activateBus(kEvent, kOutput, i, 1);
    componentObject->setActive(1);
    processorObject->setProcessing(1);
    active = true;
    restartPending = false;
}

// Undoes the last two steps of resume() in reverse order. Processing has to stop before the
// component is deactivated.
void Vst3Instance::suspend() {
    if (!active) return;
    processorObject->setProcessing(0);
    componentObject->setActive(0);
    active = false;
}

// What a host does after a latency or bus change the plug-in announced: stop, start again, and
// read the latency anew.
void Vst3Instance::restartProcessing() {
    restartPending = false;
    suspend();
    resume();
}

int32 Vst3Instance::latency() const { return static_cast<int32>(processorObject->getLatencySamples()); }

// Flushes first, so that on a running plug-in the state includes values set since the last block.
// Returns no bytes when the component refuses.
std::vector<std::uint8_t> Vst3Instance::getChunk(bool) {
    flushParameters();
    Vst3MemoryStream state;
    if (componentObject->getState(&state) != kResultOk) return {};
    return state.data();
}

// The component reads the bytes first, then a separate controller reads the same bytes from the
// start. If the component refuses, the values still pending are kept.
bool Vst3Instance::setChunk(const std::vector<std::uint8_t>& bytes, bool) {
    Vst3MemoryStream state(bytes);
    if (componentObject->setState(&state) != kResultOk) return false;
    if (separateController) {
        state.rewind();
        controllerObject->setComponentState(&state);
    }
    // What was set before is now the state's.
    pendingParameters.clear();
    return true;
}

// Uses a process call with no samples and no buses, which VST 3 provides for delivering parameter
// changes alone. On an inactive plug-in the points stay queued for a later block.
void Vst3Instance::flushParameters() {
    if (!active || pendingParameters.empty()) return;
    ProcessData data{};
    data.processMode = processLevel == 4 ? kOffline : kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = 0;
    data.inputParameterChanges = &pendingParameters;
    processorObject->process(data);
    pendingParameters.clear();
}

void Vst3Instance::processReplacing(float** inputs, float** outputs, int32 frames) {
    // Must come before the buffers are set up, because a restart can change the channel counts
    // they are built from.
    if (restartPending) restartProcessing();
    {
        const std::lock_guard<std::mutex> hold(editsLock);
        for (const auto& [id, value] : edited) pendingParameters.add(id, 0, value);
        edited.clear();
    }
    // Notes as events; controllers, aftertouch and bend to the parameters the plug-in maps them to.
    eventsIn.events.clear();
    for (const SentMidi& m : pendingMidi) {
        // The high half of the first byte is the message kind and the low half the channel: 0x93
        // is a note-on for channel 3, counted from 0.
        const int32 status = m.bytes[0] & 0xF0;
        const auto channel = static_cast<int16>(m.bytes[0] & 0x0F);
        // Keeps the offset inside the block. The inner max keeps the upper bound at 0 for an empty
        // block, as clamp needs bounds in order.
        const int32 frame = std::clamp<int32>(m.deltaFrames, 0, std::max(frames - 1, 0));
        Event e{};
        e.sampleOffset = frame;
        // By MIDI convention a note-on with velocity 0 is a note-off, so it falls through to the
        // next branch. The -1 in these events means that the note carries no id.
        if (status == 0x90 && m.bytes[2] > 0) {
            e.type = Event::kNoteOnEvent;
            e.noteOn = {channel, static_cast<int16>(m.bytes[1]), 0.0f, m.bytes[2] / 127.0f, 0, -1};
            eventsIn.events.push_back(e);
        } else if (status == 0x80 || status == 0x90) {
            e.type = Event::kNoteOffEvent;
            e.noteOff = {channel, static_cast<int16>(m.bytes[1]), m.bytes[2] / 127.0f, -1, 0.0f};
            eventsIn.events.push_back(e);
        } else if (status == 0xA0) {
            e.type = Event::kPolyPressureEvent;
            e.polyPressure = {channel, static_cast<int16>(m.bytes[1]), m.bytes[2] / 127.0f, -1};
            eventsIn.events.push_back(e);
        } else if (midiMapping && (status == 0xB0 || status == 0xD0 || status == 0xE0)) {
            const auto number = static_cast<CtrlNumber>(status == 0xB0 ? m.bytes[1] : status == 0xD0 ? kAfterTouch : kPitchBend);
            // Scales to the 0 to 1 range of VST 3. Bend has 14 bits, low byte first: bytes 0 and
            // 64 make 8192, and 8192 / 16383 is about 0.5, the centre.
            const double value = status == 0xB0   ? m.bytes[2] / 127.0
                                 : status == 0xD0 ? m.bytes[1] / 127.0
                                                  : (m.bytes[1] + 128 * m.bytes[2]) / 16383.0;
            ParamID id = kNoParamId;
            // A message the plug-in maps to no parameter is dropped.
            if (midiMapping->getMidiControllerAssignment(0, channel, number, id) == kResultTrue)
                pendingParameters.add(id, frame, value);
        }
    }
    pendingMidi.clear();

    // Buses: the main input (mono or stereo), the key input while routed, the output.
    float* keyChannelsIn[8] = {};
    // Declared outside the branch that fills it, because the bus points into this memory until
    // process() returns.
    std::vector<float> keyBlock;
    AudioBusBuffers ins[2] = {};
    if (audioInputs > 0) {
        ins[0].numChannels = mainInChannels;
        ins[0].channelBuffers32 = inputs;
    }
    const int32 key = keyBusIndex();
    if (key >= 0) {
        ins[key].numChannels = keyChannels;
        if (!keyInput.empty()) {
            // One channel after another: with 256 frames, channel 1 starts at sample 256. The zero
            // fill leaves silence where the key signal has ended.
            keyBlock.assign(static_cast<std::size_t>(keyChannels) * static_cast<std::size_t>(frames), 0.0f);
            for (int32 c = 0; c < std::min(keyChannels, 8); ++c) {
                keyChannelsIn[c] = keyBlock.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(frames);
                // When the bus has more channels than the signal, the last one is repeated, so a
                // mono key feeds both sides of a stereo bus.
                const std::vector<float>& source = keyInput[std::min<std::size_t>(static_cast<std::size_t>(c), keyInput.size() - 1)];
                for (int32 k = 0; k < frames && keyPosition + static_cast<std::size_t>(k) < source.size(); ++k)
                    keyChannelsIn[c][k] = source[keyPosition + static_cast<std::size_t>(k)];
            }
            keyPosition += static_cast<std::size_t>(frames);
            ins[key].channelBuffers32 = keyChannelsIn;
        }
    }
    AudioBusBuffers out{};
    out.numChannels = outChannels;
    out.channelBuffers32 = outputs;

    ProcessContext context{};
    context.sampleRate = sampleRate;
    context.projectTimeSamples = static_cast<int64>(std::llround(transport.samplePos));
    // This clock advances with each block, whereas the transport position moves only while
    // playing.
    context.continousTimeSamples = continuousSamples;
    context.projectTimeMusic = transport.ppqPos;
    context.barPositionMusic = transport.barStartPos();
    context.tempo = transport.tempo;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    // The flags tell the plug-in which context fields it may read, so a field filled above needs
    // its flag here.
    context.state = ProcessContext::kProjectTimeMusicValid | ProcessContext::kTempoValid |
                    ProcessContext::kBarPositionValid | ProcessContext::kTimeSigValid | ProcessContext::kContTimeValid |
                    (transport.playing ? ProcessContext::kPlaying : 0u);

    // Both output lists are emptied first, or the previous block's results would be passed on
    // again.
    eventsOut.events.clear();
    parametersOut.clear();
    ProcessData data{};
    data.processMode = processLevel == 4 ? kOffline : kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    // Limited to the two entries of ins, the main input and the key.
    data.numInputs = std::min(audioInputs, 2);
    data.numOutputs = 1;
    data.inputs = ins;
    data.outputs = &out;
    data.inputParameterChanges = &pendingParameters;
    data.outputParameterChanges = &parametersOut;
    // A plug-in without an event bus in a direction gets no list for it.
    data.inputEvents = eventInputs > 0 ? &eventsIn : nullptr;
    data.outputEvents = eventOutputs > 0 ? &eventsOut : nullptr;
    data.processContext = transport.provideTime ? &context : nullptr;
    processorObject->process(data);
    // Only now, since the process call reads the points through this pointer. Left in place, they
    // would be applied again in the next block.
    pendingParameters.clear();
    continuousSamples += frames;
    // What the processor changed by itself goes to the controller, as hosts pass it on.
    for (int32 q = 0; q < parametersOut.getParameterCount(); ++q) {
        IParamValueQueue* queue = parametersOut.getParameterData(q);
        int32 offset = 0;
        ParamValue value = 0.0;
        // Only the last point of each queue is passed on, as the value at the end of the block.
        if (!queue || queue->getPoint(queue->getPointCount() - 1, offset, value) != kResultOk) continue;
        reported.emplace_back(queue->getParameterId(), value);
        controllerObject->setParamNormalized(queue->getParameterId(), value);
    }

    for (const Event& e : eventsOut.events) {
        SentMidi sent{e.sampleOffset, {}};
        // Rounds to the nearest 7-bit value and limits it: 0.5 becomes 63.5 and so 64, and a value
        // above 1 becomes 127.
        auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp<long>(std::lround(v * 127.0), 0, 127)); };
        if (e.type == Event::kNoteOnEvent) {
            sent.bytes[0] = static_cast<std::uint8_t>(0x90 | (e.noteOn.channel & 0x0F));
            sent.bytes[1] = static_cast<std::uint8_t>(e.noteOn.pitch & 0x7F);
            // At least 1, because a very soft note rounded down to 0 would be read as a note-off.
            sent.bytes[2] = std::max<std::uint8_t>(1, byte(e.noteOn.velocity));
        } else if (e.type == Event::kNoteOffEvent) {
            sent.bytes[0] = static_cast<std::uint8_t>(0x80 | (e.noteOff.channel & 0x0F));
            sent.bytes[1] = static_cast<std::uint8_t>(e.noteOff.pitch & 0x7F);
            sent.bytes[2] = byte(e.noteOff.velocity);
        } else if (e.type == Event::kPolyPressureEvent) {
            sent.bytes[0] = static_cast<std::uint8_t>(0xA0 | (e.polyPressure.channel & 0x0F));
            sent.bytes[1] = static_cast<std::uint8_t>(e.polyPressure.pitch & 0x7F);
            sent.bytes[2] = byte(e.polyPressure.pressure);
        } else if (e.type == Event::kLegacyMIDICCOutEvent) {
            const LegacyMIDICCOutEvent& cc = e.midiCCOut;
            const auto channel = static_cast<std::uint8_t>(cc.channel & 0x0F);
            // Numbers below 128 are plain MIDI controllers. VST 3 places aftertouch and pitch bend
            // above them, and these become their own MIDI messages: aftertouch with one data byte,
            // bend with its low seven bits first.
            if (cc.controlNumber < 128)
                sent = {e.sampleOffset, {static_cast<std::uint8_t>(0xB0 | channel), cc.controlNumber, static_cast<std::uint8_t>(cc.value & 0x7F)}};
            else if (cc.controlNumber == kAfterTouch)
                sent = {e.sampleOffset, {static_cast<std::uint8_t>(0xD0 | channel), static_cast<std::uint8_t>(cc.value & 0x7F), 0}};
            else if (cc.controlNumber == kPitchBend)
                sent = {e.sampleOffset,
                        {static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(cc.value & 0x7F),
                         static_cast<std::uint8_t>(cc.value2 & 0x7F)}};
            else
                continue;
        } else {
            // Events with no counterpart here are skipped before anything is added to sentMidi.
            continue;
        }
        sentMidi.push_back(sent);
    }
    // Moves on only after the block, so the context above described the block's first frame.
    if (transport.playing) transport.advanceBy(frames, sampleRate);
}

bool Vst3Instance::hasEditor() {
    // Remembers that the question was asked, not just the answer, so a plug-in without an editor
    // is not asked again at each call.
    if (!viewAsked) {
        viewAsked = true;
        view.adopt(controllerObject->createView(kEditorViewType));
    }
    return view.get() != nullptr;
}

// Creates the view if needed, so the size can be read before the editor is opened. On failure
// width and height are left untouched.
bool Vst3Instance::editorSize(int& width, int& height) {
    ViewRect rect{};
    if (!hasEditor() || view->getSize(&rect) != kResultOk) return false;
    width = rect.width();
    height = rect.height();
    return true;
}

bool Vst3Instance::openEditor(void* parent) {
    if (!hasEditor() || editorOpen) return false;
    const char* type = offerHeadlessParent ? platform::kHeadlessParentCanDo : kPlatformWindowType;
    if (view->isPlatformTypeSupported(type) != kResultTrue) return false;
    // Settled before the view gets the frame, since the plug-in may ask it for a run loop as soon
    // as it has it.
    frame.offersRunLoop = !DRUMLET_VST3_COM || offerHeadlessParent;
    view->setFrame(&frame);
    if (view->attached(parent, type) != kResultOk) {
        // The view is kept without a frame after a failed attach, so a later call can try again.
        view->setFrame(nullptr);
        return false;
    }
    editorOpen = true;
    return true;
}

// One turn of the run loop per idle: each timer the editor registered fires once.
void Vst3Instance::idleEditor() {
    if (editorOpen) frame.turn();
}

void Vst3Instance::closeEditor() {
    if (!editorOpen) return;
    // The frame stays set during removed(), so the editor can still unregister its timers and
    // handlers through it.
    view->removed();
    view->setFrame(nullptr);
    editorOpen = false;
    // A view is used once, as hosts do; the next open asks for a new one.
    view.reset();
    viewAsked = false;
}

}  // namespace plughost
