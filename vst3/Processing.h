// The VST 3 binary interface, part 2: the component and its audio processor, buses, the process
// call's records, its parameter queues and its event lists.
#pragma once

#include <cstddef>

#include "vst3/Base.h"

namespace vst3 {

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using SpeakerArrangement = uint64;
using ParamID = uint32;
using ParamValue = double;
using TSamples = int64;
using TQuarterNotes = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;

// Fixing the underlying type lets these constants pass as MediaType without a cast. MediaType,
// BusDirection and BusType are all int32, though, so swapped arguments still compile.
enum : MediaType { kAudio = 0, kEvent = 1 };
enum : BusDirection { kInput = 0, kOutput = 1 };
enum : BusType { kMain = 0, kAux = 1 };
// Bits to combine in BusInfo::flags.
enum : uint32 { kDefaultActive = 1, kIsControlVoltage = 2 };
// Values of processMode in both ProcessSetup and ProcessData.
enum : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
// Values of symbolicSampleSize; they also decide which pointer of the union in AudioBusBuffers may
// be used.
enum : int32 { kSample32 = 0, kSample64 = 1 };
constexpr uint32 kNoTail = 0;
// Every speaker is one bit, so an arrangement's channel count is its number of set bits. Mono has
// a bit of its own and is not the left speaker alone; stereo, 0x3, is kSpeakerL | kSpeakerR.
constexpr SpeakerArrangement kSpeakerL = 0x1, kSpeakerR = 0x2, kSpeakerM = 0x80000;
constexpr SpeakerArrangement kArrangementEmpty = 0, kArrangementMono = kSpeakerM, kArrangementStereo = 0x3;
// Means "no parameter", so no real parameter may use this id.
constexpr ParamID kNoParamId = 0xFFFFFFFF;

struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;  // audio: channels; events: MIDI channels
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

// Three int32 fields end at byte 12, and the double's alignment moves sampleRate to 16.
struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

// Has the same size on both targets: with 4-byte pointers the union ends at 20, but the alignment
// of silenceFlags rounds the record up to 24, so arrays of buses step equally.
struct AudioBusBuffers {
    int32 numChannels;
    // One bit per channel, channel 0 lowest: 0x3 marks the first two channels as silent.
    uint64 silenceFlags;
    // Both members share one address and point at numChannels channel pointers. Read the 32-bit
    // one for kSample32 and the 64-bit one for kSample64.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

// The host's transport and timing for one block. Fields with a matching "Valid" bit in state mean
// something only while that bit is set, so test it before reading them.
struct ProcessContext {
    // The first three bits describe the transport itself, the others vouch for fields. A state of
    // 0x602 is kPlaying | kProjectTimeMusicValid | kTempoValid: playing, with projectTimeMusic and
    // tempo usable but the time signature not.
    enum : uint32 {
        kPlaying = 0x2,
        kCycleActive = 0x4,
        kRecording = 0x8,
        kSystemTimeValid = 0x100,
        kProjectTimeMusicValid = 0x200,
        kTempoValid = 0x400,
        kBarPositionValid = 0x800,
        // Covers cycleStartMusic and cycleEndMusic; whether the cycle is switched on is the
        // separate kCycleActive.
        kCycleValid = 0x1000,
        kTimeSigValid = 0x2000,
        kSmpteValid = 0x4000,
        kClockValid = 0x8000,
        kContTimeValid = 0x20000,
        kChordValid = 0x40000,
    };
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

// The bits of IProcessContextRequirements.
enum : uint32 {
    // These are numbered differently from the bits of ProcessContext::state and must not be mixed
    // with them: 0x400 is kNeedTransportState here but kTempoValid there.
    kNeedSystemTime = 0x1,
    kNeedContinousTimeSamples = 0x2,
    kNeedProjectTimeMusic = 0x4,
    kNeedBarPositionMusic = 0x8,
    kNeedCycleMusic = 0x10,
    kNeedSamplesToNextClock = 0x20,
    kNeedTempo = 0x40,
    kNeedTimeSignature = 0x80,
    kNeedChord = 0x100,
    kNeedFrameRate = 0x200,
    kNeedTransportState = 0x400,
};

struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    int32 noteId;
};

// Not laid out like NoteOnEvent: the float at byte 4 is velocity here and tuning there, so each
// must be read through its own union member.
struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

// The bytes lie outside the record. Copying an Event copies only the pointer, so a receiver that
// keeps the data longer must copy size bytes itself.
struct DataEvent {
    uint32 size;
    uint32 type;
    const uint8* bytes;
};

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

#if DRUMLET_VST3_COM && defined(__i386__)
#pragma pack(push, 4)
#endif
// The packing matters for the double below. Aligned to 8 it would push the union in Event from
// byte 20 to 24 and grow Event from 40 to 48 bytes on 32-bit Windows; packed to 4, the union
// follows type directly.
struct NoteExpressionValueEvent {
    uint32 typeId;
    int32 noteId;
    double value;
};

// With 8-byte pointers, 4 bytes of padding after textLen bring the record to 24 bytes, the largest
// member of Event's union there.
struct NoteExpressionTextEvent {
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};
#if DRUMLET_VST3_COM && defined(__i386__)
#pragma pack(pop)
#endif

struct ChordEvent {
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

// The three 16-bit fields end at byte 6, so two bytes of padding come before the pointer, where
// ChordEvent has a fourth field instead.
struct ScaleEvent {
    int16 root;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

// MIDI controllers out, as the host passes them on; also what IMidiMapping's numbers above 127 mean.
struct LegacyMIDICCOutEvent {
    // Unsigned, unlike the fields after it, because the numbers go beyond 127: kPitchBend is 129,
    // which an int8 cannot hold.
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

// MIDI's own controllers take 0 to 127, so these numbers start right above them and cannot clash.
constexpr int16 kAfterTouch = 128, kPitchBend = 129, kCtrlProgramChange = 130, kCountCtrlNumber = 131;

// A tagged record: type says which union member is filled, and only that one may be read. Code
// that meets a type it does not know should skip the event.
struct Event {
    enum EventTypes : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMIDICCOutEvent = 65535,
    };
    enum : uint16 { kIsLive = 1 };
    int32 busIndex;
    // Counted in samples from the start of the current block, not from the start of the project.
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

// The changes of one parameter within one block, each point pairing a sample offset with a
// normalized value.
class IParamValueQueue : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
    virtual ParamID VST3_CALL getParameterId() = 0;
    virtual int32 VST3_CALL getPointCount() = 0;
    // index runs from 0 to getPointCount() - 1. The results come back through the references, so
    // check the return code before using them.
    virtual tresult VST3_CALL getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    // index is an output: it receives the position of the new point.
    virtual tresult VST3_CALL addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

protected:
    ~IParamValueQueue() = default;
};

// Holds one queue per changed parameter. The index given to getParameterData is a place in this
// list, not a parameter id; the id comes from the queue's getParameterId.
class IParameterChanges : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32 VST3_CALL getParameterCount() = 0;
    // No reference is added.
    virtual IParamValueQueue* VST3_CALL getParameterData(int32 index) = 0;
    // id is the input and index the output, the place of the returned queue in the list.
    virtual IParamValueQueue* VST3_CALL addParameterData(const ParamID& id, int32& index) = 0;

protected:
    ~IParameterChanges() = default;
};

class IEventList : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
    virtual int32 VST3_CALL getEventCount() = 0;
    // Fills the caller's record; text and data bytes stay behind the pointers inside it.
    virtual tresult VST3_CALL getEvent(int32 index, Event& e) = 0;
    virtual tresult VST3_CALL addEvent(Event& e) = 0;

protected:
    ~IEventList() = default;
};

// Everything for one process call. Five int32 fields take 20 bytes and seven pointers follow: 20 +
// 7 * 4 = 48 on 32-bit, while on 64-bit the pointers start at 24 and end at 80.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    // At most the maxSamplesPerBlock agreed in setupProcessing. It can be 0 when the host only
    // delivers parameter changes, so the buffers must not be relied on then.
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    // This list and the ones after it, like processContext, are optional: test for null before
    // use.
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// The processing half of a plug-in. Its setState and getState carry the processor's data, which
// the host also hands to IEditController::setComponentState.
class IComponent : public IPluginBase {
public:
    static constexpr Uid iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    // Raw identifier bytes, which may include zeros, so copy exactly 16 and never treat them as a
    // C string.
    virtual tresult VST3_CALL getControllerClassId(char* classId) = 0;  // 16 bytes out
    virtual tresult VST3_CALL setIoMode(IoMode mode) = 0;
    virtual int32 VST3_CALL getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult VST3_CALL getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult VST3_CALL getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult VST3_CALL activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult VST3_CALL setActive(TBool state) = 0;
    virtual tresult VST3_CALL setState(IBStream* state) = 0;
    virtual tresult VST3_CALL getState(IBStream* state) = 0;

protected:
    ~IComponent() = default;
};

// Works together with IComponent: setupProcessing comes while the component is inactive, then
// setActive(1), setProcessing(1) and the process calls; stopping goes in the opposite order.
class IAudioProcessor : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    // Proposes one arrangement per bus. When the answer is not kResultTrue, the host can read what
    // the plug-in uses instead through getBusArrangement.
    virtual tresult VST3_CALL setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                 int32 numOuts) = 0;
    virtual tresult VST3_CALL getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    // Answers kResultTrue or kResultFalse. Compare with the constant and do not test it as a bool,
    // since kResultTrue is 0 and kResultFalse is 1.
    virtual tresult VST3_CALL canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 VST3_CALL getLatencySamples() = 0;
    virtual tresult VST3_CALL setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult VST3_CALL setProcessing(TBool state) = 0;
    virtual tresult VST3_CALL process(ProcessData& data) = 0;
    // Samples that still sound after the input has ended; kNoTail when there are none.
    virtual uint32 VST3_CALL getTailSamples() = 0;

protected:
    ~IAudioProcessor() = default;
};

class IProcessContextRequirements : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
    // Returns the kNeed bits joined with OR, for example kNeedTempo | kNeedTransportState = 0x440.
    virtual uint32 VST3_CALL getProcessContextRequirements() = 0;

protected:
    ~IProcessContextRequirements() = default;
};

// Layouts. "32" is 32-bit Windows; 64-bit Windows and x86_64 Linux share the "64" column. Other
// 32-bit platforms (i386 Linux aligns double to 4) are not built.
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
// state is followed by 4 bytes of padding, which puts the 8-byte fields at 8 to 79.
// samplesToNextClock ends at 108, and the alignment rounds the size up to 112.
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, tempo) == 72 &&
              offsetof(ProcessContext, timeSigNumerator) == 80 && offsetof(ProcessContext, chord) == 88 &&
              offsetof(ProcessContext, frameRate) == 96 && offsetof(ProcessContext, samplesToNextClock) == 104);
static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16 && sizeof(PolyPressureEvent) == 12);
static_assert(sizeof(NoteExpressionValueEvent) == 16 && sizeof(LegacyMIDICCOutEvent) == 4);
#if UINTPTR_MAX == 0xFFFFFFFFu
// Stops the build where double aligns to 4: there ProcessSetup::sampleRate would sit at 12 instead
// of 16.
static_assert(DRUMLET_VST3_COM, "only the 32-bit Windows layout is declared for 32-bit targets");
static_assert(sizeof(Event) == 40 && offsetof(Event, noteOn) == 20 && offsetof(Event, type) == 18);
static_assert(sizeof(DataEvent) == 12 && sizeof(NoteExpressionTextEvent) == 16 && sizeof(ChordEvent) == 12);
static_assert(sizeof(ProcessData) == 48 && offsetof(ProcessData, inputs) == 20 &&
              offsetof(ProcessData, inputParameterChanges) == 28 && offsetof(ProcessData, processContext) == 44);
#else
// type ends at byte 20, but the pointers and doubles in the union need a multiple of 8, so it
// starts at 24; 24 more bytes make 48.
static_assert(sizeof(Event) == 48 && offsetof(Event, noteOn) == 24 && offsetof(Event, type) == 18);
static_assert(sizeof(DataEvent) == 16 && sizeof(NoteExpressionTextEvent) == 24 && sizeof(ChordEvent) == 16);
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, inputParameterChanges) == 40 && offsetof(ProcessData, processContext) == 72);
#endif

}  // namespace vst3
