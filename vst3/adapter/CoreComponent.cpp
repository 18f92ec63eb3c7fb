#include "vst3/adapter/CoreComponent.h"

#include <algorithm>
#include <new>
#include <vector>

#include "vst3/Text.h"
#include "vst3/adapter/CoreView.h"
#include "vst3/adapter/MidiParameters.h"

namespace vst3 {

namespace {

// How often the main thread looks for what waited for it.
constexpr int kMainThreadTurnMs = 100;

// A state larger than this is no chunk of ours; the stream is not read beyond it.
constexpr std::size_t kMaxStateBytes = std::size_t{64} << 20;

int32 channelsOf(SpeakerArrangement arrangement) {
    int32 count = 0;
    for (; arrangement; arrangement &= arrangement - 1) ++count;
    return count;
}

SpeakerArrangement arrangementOf(int32 channels) {
    return channels == 1 ? kArrangementMono : channels == 2 ? kArrangementStereo : (SpeakerArrangement{1} << channels) - 1;
}

}  // namespace

thread_local const CoreComponent* CoreComponent::processingHere = nullptr;

CoreComponent::CoreComponent(std::unique_ptr<core::PluginCore> made)
    : core(std::move(made)),
      facts(core->facts()),
      table(core->parameterTable()),
      mainInChannels(std::max<int32>(0, facts.inputs)),
      outChannels(std::max<int32>(0, facts.outputs)),
      keyChannels(std::max<int32>(0, facts.keyInputs)) {
    core->setHostLink(this);
    if (core::Editor* editor = core->editor()) editor->setHost(this);
    controllerValues.reset(new (std::nothrow) std::atomic<float>[static_cast<std::size_t>(std::max<int32>(table.count, 1))]);
    passedOver.reset(new (std::nothrow) bool[static_cast<std::size_t>(std::max<int32>(table.count, 1))]());
    hostValues.reset(new (std::nothrow) std::atomic<float>[static_cast<std::size_t>(std::max<int32>(table.count, 1))]);
    if (controllerValues)
        for (int32 i = 0; i < table.count; ++i) controllerValues[i].store(kNoValue, std::memory_order_relaxed);
    learnHostValues();
    if (facts.midiIn) {
        constexpr int32 count = kMidiChannels * kMidiControls;
        midiValues.reset(new (std::nothrow) std::atomic<float>[count]);
        complete = midiValues != nullptr;
        if (midiValues)
            for (int32 i = 0; i < count; ++i)
                midiValues[i].store(midiControlOf(kMidiParamBase + i) == kPitchBend ? 0.5f : 0.0f, std::memory_order_relaxed);
    }
}

// The view holds a reference, so none is open here; the core's editor goes with the core.
CoreComponent::~CoreComponent() {
    if (runLoop) runLoop->unregisterTimer(this);
    if (active) core->deactivate();
}

tresult CoreComponent::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (offer<FUnknown, IComponent>(this, iid, obj) || offer<IPluginBase, IComponent>(this, iid, obj) ||
        offer<IComponent>(this, iid, obj) || offer<IAudioProcessor>(this, iid, obj) ||
        offer<IProcessContextRequirements>(this, iid, obj) || offer<IEditController>(this, iid, obj) ||
        offer<IConnectionPoint>(this, iid, obj) || offer<ITimerHandler>(this, iid, obj))
        return kResultOk;
    if (midiValues && offer<IMidiMapping>(this, iid, obj)) return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

uint32 CoreComponent::release() {
    const uint32 left = refs.drop();
    if (left == 0) delete this;
    return left;
}

// The host may initialize the one object as component and again as controller; it is set up once
// and let go of the host with the last terminate.
tresult CoreComponent::initialize(FUnknown* context) {
    if (initialized++ > 0) return kResultOk;
    hostContext.keep(context);
    runLoop.adopt(ask<IRunLoop>(context));
    if (!runLoop || runLoop->registerTimer(this, kMainThreadTurnMs) != kResultOk) {
        runLoop.reset();
        ownTimer = platform::IdleTimer::start(kMainThreadTurnMs, &CoreComponent::tick, this);
    }
    return kResultOk;
}

tresult CoreComponent::terminate() {
    if (initialized == 0) return kResultOk;
    if (--initialized == 0) {
        if (runLoop) runLoop->unregisterTimer(this);
        runLoop.reset();
        ownTimer.reset();
        handler.reset();
        peer.reset();
        hostContext.reset();
    }
    return kResultOk;
}

// One object: there is no controller class apart from it.
tresult CoreComponent::getControllerClassId(char*) { return kResultFalse; }

int32 CoreComponent::getBusCount(MediaType type, BusDirection dir) {
    if (type == kAudio)
        return dir == kInput ? (facts.inputs > 0 ? 1 : 0) + (facts.keyInputs > 0 ? 1 : 0) : (facts.outputs > 0 ? 1 : 0);
    if (type == kEvent) return (dir == kInput ? facts.midiIn : facts.midiOut) ? 1 : 0;
    return 0;
}

tresult CoreComponent::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
    if (index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
    std::memset(&bus, 0, sizeof bus);
    bus.mediaType = type;
    bus.direction = dir;
    bus.busType = kMain;
    bus.flags = kDefaultActive;
    if (type == kEvent) {
        bus.channelCount = 16;
        copyUtf16(bus.name, kString128Units, dir == kInput ? "MIDI In" : "MIDI Out");
        return kResultOk;
    }
    if (dir == kOutput) {
        bus.channelCount = outChannels;
        copyUtf16(bus.name, kString128Units, "Output");
    } else if (index == 0 && facts.inputs > 0) {
        bus.channelCount = mainInChannels;
        copyUtf16(bus.name, kString128Units, "Input");
    } else {
        // The key input: other microphones, off until the host routes something to it.
        bus.channelCount = keyChannels;
        bus.busType = kAux;
        bus.flags = 0;
        copyUtf16(bus.name, kString128Units, "Key");
    }
    return kResultOk;
}

tresult CoreComponent::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    if (index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
    const bool isKey = type == kAudio && dir == kInput && facts.keyInputs > 0 && index == keyBusIndex();
    if (isKey) keyActive = state != 0;
    return kResultOk;
}

tresult CoreComponent::setActive(TBool state) {
    deliverDeferred();
    const bool on = state != 0;
    if (on == active) return kResultOk;
    if (on) {
        // Room for an in-place block's input, taken here rather than on the audio thread.
        const int32 frames = std::max<int32>(maxBlock, 1);
        const int32 channels = std::min<int32>(facts.inputs, 8) + std::min<int32>(facts.keyInputs, 8);
        const std::size_t need = static_cast<std::size_t>(frames) * static_cast<std::size_t>(std::max(channels, 1));
        if (frames != inputCopyFrames) {
            inputCopy.reset(new (std::nothrow) float[need]);
            inputCopyFrames = inputCopy ? frames : 0;
        }
        core->activate();
    } else {
        core->deactivate();
    }
    active = on;
    return kResultOk;
}

tresult CoreComponent::loadComponentState(IBStream* state) {
    deliverDeferred();
    if (!state) return kInvalidArgument;
    // Read to its end from where the host put it: the stream's size is not told, and a read may
    // give fewer bytes than asked.
    std::vector<unsigned char> bytes;
    unsigned char part[4096];
    for (;;) {
        int32 got = 0;
        const tresult result = state->read(part, sizeof part, &got);
        if (got <= 0 || got > static_cast<int32>(sizeof part)) break;
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxStateBytes) return kResultFalse;
        bytes.insert(bytes.end(), part, part + got);
        if (result != kResultOk) break;
    }
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return kResultFalse;
    if (core->loadState(bytes.data(), static_cast<int32>(bytes.size()), false) != 1) return kResultFalse;
    // The host reads the values of a state it set.
    learnHostValues();
    return kResultOk;
}

// The bank chunk, byte for byte what a VST 2.x host stores for the same settings.
tresult CoreComponent::saveComponentState(IBStream* state) {
    deliverDeferred();
    if (!state) return kInvalidArgument;
    void* data = nullptr;
    const int32 size = core->saveState(&data, false);
    if (size <= 0 || !data) return kResultFalse;
    auto* bytes = static_cast<unsigned char*>(data);
    for (int32 done = 0; done < size;) {
        int32 written = 0;
        if (state->write(bytes + done, size - done, &written) != kResultOk || written <= 0 || written > size - done)
            return kResultFalse;
        done += written;
    }
    return kResultOk;
}

tresult CoreComponent::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                          int32 numOuts) {
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kInvalidArgument;
    if (active) return kResultFalse;
    // Each bus takes one channel up to the core's own count: a mono track feeds a stereo input's first
    // channel, as an unconnected second pin does in VST 2.x.
    const int32 audioIns = getBusCount(kAudio, kInput);
    bool fits = numIns == audioIns && numOuts == 1;
    for (int32 i = 0; fits && i < numIns; ++i) {
        const int32 most = i == keyBusIndex() ? facts.keyInputs : facts.inputs;
        fits = channelsOf(inputs[i]) >= 1 && channelsOf(inputs[i]) <= most;
    }
    fits = fits && channelsOf(outputs[0]) >= 1 && channelsOf(outputs[0]) <= facts.outputs;
    if (!fits) return kResultFalse;
    for (int32 i = 0; i < numIns; ++i) {
        if (i == keyBusIndex())
            keyChannels = channelsOf(inputs[i]);
        else
            mainInChannels = channelsOf(inputs[i]);
    }
    outChannels = channelsOf(outputs[0]);
    return kResultTrue;
}

tresult CoreComponent::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    if (index < 0 || index >= getBusCount(kAudio, dir)) return kInvalidArgument;
    if (dir == kOutput)
        arr = arrangementOf(outChannels);
    else
        arr = arrangementOf(index == keyBusIndex() && facts.keyInputs > 0 ? keyChannels : mainInChannels);
    return kResultOk;
}

uint32 CoreComponent::getLatencySamples() { return static_cast<uint32>(std::max<int32>(0, core->latency())); }
uint32 CoreComponent::getTailSamples() { return static_cast<uint32>(std::max<int32>(0, core->tailSamples())); }

tresult CoreComponent::setupProcessing(ProcessSetup& setup) {
    if (active) return kResultFalse;
    if (setup.symbolicSampleSize != kSample32 || !(setup.sampleRate > 0.0) || setup.maxSamplesPerBlock <= 0)
        return kResultFalse;
    maxBlock = setup.maxSamplesPerBlock;
    core->setSampleRate(static_cast<float>(setup.sampleRate));
    core->setBlockSize(maxBlock);
    return kResultOk;
}

// Processing starts and stops with the host's calls; the core needs no word of it.
tresult CoreComponent::setProcessing(TBool) { return kResultOk; }

uint32 CoreComponent::getProcessContextRequirements() {
    return facts.transport ? kNeedProjectTimeMusic | kNeedTempo | kNeedTimeSignature | kNeedTransportState : 0;
}

tresult CoreComponent::setComponentHandler(IComponentHandler* given) {
    handler.keep(given);
    deliverDeferred();
    return kResultOk;
}

IPlugView* CoreComponent::createView(FIDString name) {
    if (!name || std::strcmp(name, kEditorViewType) != 0 || !core->editor()) return nullptr;
    auto* made = new (std::nothrow) CoreView(*this);
    if (made) view = made;
    return made;
}

void CoreComponent::viewClosed(CoreView* closed) {
    if (view == closed) view = nullptr;
}

tresult CoreComponent::connect(IConnectionPoint* other) {
    if (!other) return kInvalidArgument;
    // Connected to itself, the one object would hold its own last reference.
    if (other != static_cast<IConnectionPoint*>(this)) peer.keep(other);
    return kResultOk;
}

tresult CoreComponent::disconnect(IConnectionPoint* other) {
    if (other && other == peer.get()) peer.reset();
    return kResultOk;
}

// Hosts take restart requests on their main thread only; one that arises in the audio thread's
// process call waits for the next call from elsewhere (a parameter set, the editor's timer, a state).
void CoreComponent::restart(int32 flags) {
    if (processingHere == this) {
        restartsPending.fetch_or(flags, std::memory_order_relaxed);
        return;
    }
    flags |= restartsPending.exchange(0, std::memory_order_relaxed);
    if (handler) handler->restartComponent(flags);
}

void CoreComponent::latencyChanged() { restart(kLatencyChanged); }

void CoreComponent::deliverDeferred() {
    if (processingHere == this) return;
    if (const int32 flags = restartsPending.exchange(0, std::memory_order_relaxed)) restart(flags);
}

void CoreComponent::sendEvents(const core::EventList& events) {
    const SpinLockScope hold(laterLock);
    for (int32 i = 0; i < events.count && laterCount < kMaxEventsLater; ++i) {
        eventsLater[laterCount] = events.events[i];
        eventsLater[laterCount++].frame = 0;
    }
}

void CoreComponent::learnHostValues() {
    if (!hostValues) return;
    for (int32 i = 0; i < table.count; ++i) hostValues[i].store(core->getParameter(i), std::memory_order_relaxed);
}

void CoreComponent::parameterEdited(int32 index, float value) {
    if (!table.has(index)) return;
    core->setParameter(index, value);
    hostValues[index].store(core->getParameter(index), std::memory_order_relaxed);
    if (handler) handler->performEdit(static_cast<ParamID>(index), static_cast<ParamValue>(value));
}

void CoreComponent::beginEditing(int32 index) {
    if (table.has(index) && handler) handler->beginEdit(static_cast<ParamID>(index));
}

void CoreComponent::endEditing(int32 index) {
    if (table.has(index) && handler) handler->endEdit(static_cast<ParamID>(index));
}

}  // namespace vst3
