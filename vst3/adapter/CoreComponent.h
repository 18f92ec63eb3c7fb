// The VST 3 adapter of a plug-in core: one object that is the component, its audio processor and its
// edit controller, as a host finds it through queryInterface. Parameters come from the core's table,
// the state is the core's chunk (the same bytes a VST 2.x host stores), MIDI and parameter changes
// reach the core as timed events of its block, and the editor opens in the host's view.
#pragma once

#include <atomic>
#include <memory>

#include "core/PluginCore.h"
#include "core/SpinLock.h"
#include "platform/IdleTimer.h"
#include "vst3/Controller.h"
#include "vst3/Unknown.h"
#include "vst3/View.h"

namespace vst3 {

class CoreView;

// IComponent and IEditController both have setState and getState, for the processor's state and for
// the controller's: these give each table its own implementation in the object that has both.
template <class Impl>
class ComponentStateCalls : public IComponent {
public:
    tresult VST3_CALL setState(IBStream* state) final { return static_cast<Impl*>(this)->loadComponentState(state); }
    tresult VST3_CALL getState(IBStream* state) final { return static_cast<Impl*>(this)->saveComponentState(state); }

protected:
    ~ComponentStateCalls() = default;
};

template <class Impl>
class ControllerStateCalls : public IEditController {
public:
    tresult VST3_CALL setState(IBStream* state) final { return static_cast<Impl*>(this)->loadControllerState(state); }
    tresult VST3_CALL getState(IBStream* state) final { return static_cast<Impl*>(this)->saveControllerState(state); }

protected:
    ~ControllerStateCalls() = default;
};

class CoreComponent final : public ComponentStateCalls<CoreComponent>,
                            public IAudioProcessor,
                            public IProcessContextRequirements,
                            public ControllerStateCalls<CoreComponent>,
                            public IMidiMapping,
                            public IConnectionPoint,
                            public ITimerHandler,
                            private core::HostLink,
                            private core::EditorHost {
public:
    explicit CoreComponent(std::unique_ptr<core::PluginCore> core);
    ~CoreComponent();
    CoreComponent(const CoreComponent&) = delete;
    CoreComponent& operator=(const CoreComponent&) = delete;

    // FUnknown
    tresult VST3_CALL queryInterface(const char* iid, void** obj) override;
    uint32 VST3_CALL addRef() override { return refs.add(); }
    uint32 VST3_CALL release() override;

    // IPluginBase, for the component and the controller alike
    tresult VST3_CALL initialize(FUnknown* context) override;
    tresult VST3_CALL terminate() override;

    // IComponent
    tresult VST3_CALL getControllerClassId(char* classId) override;
    tresult VST3_CALL setIoMode(IoMode) override { return kNotImplemented; }
    int32 VST3_CALL getBusCount(MediaType type, BusDirection dir) override;
    tresult VST3_CALL getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
    tresult VST3_CALL getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult VST3_CALL activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult VST3_CALL setActive(TBool state) override;
    // The chunk, as a VST 2.x host keeps it.
    tresult loadComponentState(IBStream* state);
    tresult saveComponentState(IBStream* state);

    // IAudioProcessor
    tresult VST3_CALL setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                         int32 numOuts) override;
    tresult VST3_CALL getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    tresult VST3_CALL canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultTrue : kResultFalse; }
    uint32 VST3_CALL getLatencySamples() override;
    tresult VST3_CALL setupProcessing(ProcessSetup& setup) override;
    tresult VST3_CALL setProcessing(TBool) override;
    tresult VST3_CALL process(ProcessData& data) override;
    uint32 VST3_CALL getTailSamples() override;

    // IProcessContextRequirements
    uint32 VST3_CALL getProcessContextRequirements() override;

    // IEditController
    // The values come from the core, which setState above loaded already.
    tresult VST3_CALL setComponentState(IBStream*) override { return kResultOk; }
    // Nothing of the editor is kept apart from the chunk: the controller's own state is empty.
    tresult loadControllerState(IBStream*) { return kResultOk; }
    tresult saveControllerState(IBStream*) { return kResultOk; }
    int32 VST3_CALL getParameterCount() override;
    tresult VST3_CALL getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
    tresult VST3_CALL getParamStringByValue(ParamID id, ParamValue valueNormalized, char16* string) override;
    tresult VST3_CALL getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
    ParamValue VST3_CALL normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue VST3_CALL plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue VST3_CALL getParamNormalized(ParamID id) override;
    tresult VST3_CALL setParamNormalized(ParamID id, ParamValue value) override;
    tresult VST3_CALL setComponentHandler(IComponentHandler* handler) override;
    IPlugView* VST3_CALL createView(FIDString name) override;

    // IMidiMapping
    tresult VST3_CALL getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber number, ParamID& id) override;

    // IConnectionPoint: a separate peer is kept as asked; a single object has nothing to say to it.
    tresult VST3_CALL connect(IConnectionPoint* other) override;
    tresult VST3_CALL disconnect(IConnectionPoint* other) override;
    tresult VST3_CALL notify(IMessage*) override { return kResultOk; }

    // ITimerHandler: the main thread's turn to pass on what waited for it.
    void VST3_CALL onTimer() override { deliverDeferred(); }

    // False when memory ran out while it was made: the factory then hands out none.
    bool usable() const { return complete && controllerValues && passedOver && hostValues; }
    // The view's way back.
    core::PluginCore& plugin() const { return *core; }
    void viewClosed(CoreView* view);
    // Headless pictures: the view attaches with platform::HeadlessParent while this is set.
    void setHeadlessAttach(bool on) { headlessAttach = on; }
    // What waited for the host's main thread (a restart asked for while processing).
    void deliverDeferred();

private:
    // The parameters hosts see: the table's rows, then the hidden ones that carry MIDI controllers.
    int32 midiParameterCount() const;
    // The key input follows the main input among the audio inputs.
    int32 keyBusIndex() const { return facts.inputs > 0 ? 1 : 0; }
    bool isMidiParameter(ParamID id) const;
    void restart(int32 flags);

    // Processing, in CoreProcess.cpp.
    bool echoesController(IParamValueQueue* queue, int32 index);
    void applyParameterChangesNow(IParameterChanges* changes);
    int32 gatherEvents(ProcessData& data, int32 frames);
    void settleParameterEvents();
    void reportChangedValues(IParameterChanges* out);
    void learnHostValues();
    void sendToHost(const core::EventList& sent, IEventList* out, int32 frames);
    const core::Transport* readTransport(const ProcessContext* context);

    // core::HostLink
    void latencyChanged() override;
    void parameterEdited(int32 index, float value) override;
    void beginEditing(int32 index) override;
    void endEditing(int32 index) override;
    void sendEvents(const core::EventList& events) override;
    void displayChanged() override { restart(kParamValuesChanged); }
    // core::EditorHost
    void editParameter(int32 index, float value) override { parameterEdited(index, value); }
    bool givesHeadlessParent() override { return headlessAttach; }

    RefCount refs;
    std::unique_ptr<core::PluginCore> core;
    const core::PluginFacts& facts;
    const core::ParamTable& table;

    Owned<FUnknown> hostContext;
    int32 initialized = 0;
    // A turn on the main thread now and then: the host's run loop where its context has one, else
    // a timer of our own where the platform has one (Windows).
    Owned<IRunLoop> runLoop;
    std::unique_ptr<platform::IdleTimer> ownTimer;
    static void tick(void* self) { static_cast<CoreComponent*>(self)->deliverDeferred(); }
    Owned<IComponentHandler> handler;
    Owned<IConnectionPoint> peer;
    CoreView* view = nullptr;
    bool headlessAttach = false;

    // Buses: the main input (when the core has one) and output, the key input as an auxiliary input
    // that stays off until the host routes it, and event buses for MIDI in and out.
    int32 mainInChannels;
    int32 outChannels;
    int32 keyChannels;
    bool keyActive = false;
    bool active = false;
    int32 maxBlock = 0;
    // In-place processing: the input is copied here first, sized at activation.
    std::unique_ptr<float[]> inputCopy;
    int32 inputCopyFrames = 0;

    static constexpr int32 kMaxEventsIn = 2048;
    static constexpr int32 kMaxPointsIn = 1024;
    static constexpr int32 kMaxEventsOut = 1024;
    struct Point {
        int32 frame;
        int32 order;  // queue and point order, so that equal frames keep the host's order
        core::Event event;
    };
    core::Event eventsIn[kMaxEventsIn];
    core::Event midiIn[kMaxEventsIn];
    Point points[kMaxPointsIn];
    core::Event eventsOut[kMaxEventsOut];
    // What the core sent outside a block (a note-off as it stops), for the next block's output: the
    // process call only tries the lock, and leaves them for the block after when it is taken.
    static constexpr int32 kMaxEventsLater = 256;
    core::Event eventsLater[kMaxEventsLater];
    int32 laterCount = 0;
    SpinLock laterLock;
    core::Transport transport;
    // The values of the hidden MIDI controller parameters, as hosts last sent them.
    std::unique_ptr<std::atomic<float>[]> midiValues;
    // Per parameter of the table: the value the controller last gave the core (kNoValue when none
    // waits for its echo in a queue), and a mark the process call uses and clears.
    static constexpr float kNoValue = -1.0f;
    std::unique_ptr<std::atomic<float>[]> controllerValues;
    std::unique_ptr<bool[]> passedOver;
    // Per parameter of the table: the value the host holds. A value the core took up by itself (step
    // levels with Prickel's pattern, a controller's sample select) goes to the host as an output
    // parameter change, so that its automation, its display and the values it restores stay true.
    std::unique_ptr<std::atomic<float>[]> hostValues;
    int32 pointsGiven = 0;
    bool complete = true;

    // Restart flags asked for while processing, for the main thread to pass on.
    std::atomic<int32> restartsPending{0};
    // The component whose process call runs on this thread: a latency change the core reports from
    // inside it waits for the host's main thread, where hosts take restart requests.
    static thread_local const CoreComponent* processingHere;
};

}  // namespace vst3
