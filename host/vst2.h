// The VST 2.x binary interface: records, opcodes and flags that hosts and plug-ins agree on.
// Declared here from the published numbers and layouts; every record is checked below for both
// 32-bit and 64-bit targets so that a host in the field finds each field where it expects it.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__i386__) && !defined(__x86_64__)
// 32-bit x86 has several calling conventions that disagree on who pops the arguments, so cdecl is
// spelled out there and a changed compiler default cannot break calls. Elsewhere the macro is
// empty.
#define VST_CALL __attribute__((cdecl))
#else
#define VST_CALL
#endif

using int32 = std::int32_t;
using int16 = std::int16_t;
using intptr = std::intptr_t;

// Declared ahead because the function types below take an AEffect pointer while the record itself
// holds members of those types.
struct AEffect;

extern "C" {
// Plug-in to host. The effect may be null: VSTPluginMain asks for audioMasterVersion before any
// effect exists.
typedef intptr(VST_CALL* audioMasterCallback)(AEffect* effect, int32 opcode, int32 index, intptr value,
                                              void* ptr, float opt);
// Host to plug-in, with the same signature as audioMasterCallback. The opcode decides what index,
// value, ptr and opt mean, so the compiler cannot catch a wrong argument.
typedef intptr(VST_CALL* AEffectDispatcherProc)(AEffect* effect, int32 opcode, int32 index, intptr value,
                                                void* ptr, float opt);
// Both buffers are arrays of channel pointers, and sampleFrames counts the samples in each
// channel, not the total.
typedef void(VST_CALL* AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs,
                                           int32 sampleFrames);
typedef void(VST_CALL* AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                                 int32 sampleFrames);
typedef void(VST_CALL* AEffectSetParameterProc)(AEffect* effect, int32 index, float value);
typedef float(VST_CALL* AEffectGetParameterProc)(AEffect* effect, int32 index);
typedef AEffect*(VST_CALL* VstPluginMainProc)(audioMasterCallback host);
}

// Puts the first character in the top byte whatever the machine's byte order. Going through
// unsigned char keeps a negative char from spreading its sign over the higher bytes, and shifting
// as unsigned avoids overflow into the sign bit.
constexpr int32 fourCharCode(char a, char b, char c, char d) {
    return static_cast<int32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                              (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                              (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

// Comes out as 0x56737450: V is 0x56, s 0x73, t 0x74, P 0x50.
constexpr int32 kEffectMagic = fourCharCode('V', 's', 't', 'P');

// Member order and types are the interface itself. Natural alignment supplies the padding, so the
// record must stay free of virtual functions, added members and packing.
struct AEffect {
    int32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process;
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32 numPrograms;
    int32 numParams;
    int32 numInputs;
    int32 numOutputs;
    int32 flags;
    // These two are pointer-sized: with padding they move initialDelay from 48 in a 32-bit build
    // to 80 in a 64-bit one.
    intptr resvd1;
    intptr resvd2;
    int32 initialDelay;
    int32 realQualities;
    int32 offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32 uniqueID;
    int32 version;
    // Has the signature of process, but overwrites the output buffers where process adds to them.
    // effFlagsCanReplacing announces it.
    AEffectProcessProc processReplacing;
    // The 64-bit sample counterpart, announced by effFlagsCanDoubleReplacing.
    AEffectProcessDoubleProc processDoubleReplacing;
    // Pads the record to its full agreed size: 136 + 56 = 192 bytes in a 64-bit build, 88 + 56 =
    // 144 in a 32-bit one.
    char future[56];
};

// Single bits, combined with "or" in AEffect::flags: a synth that can replace has 16 + 256 = 272.
enum VstAEffectFlags : int32 {
    effFlagsHasEditor = 1,
    effFlagsHasClip = 2,
    effFlagsHasVu = 4,
    effFlagsCanMono = 8,
    effFlagsCanReplacing = 16,
    effFlagsProgramChunks = 32,
    effFlagsIsSynth = 256,
    effFlagsNoSoundInStop = 512,
    effFlagsExtIsAsync = 1024,
    effFlagsExtHasBuffer = 2048,
    effFlagsCanDoubleReplacing = 4096,
};

// Each number is written out because the numbering has gaps (9 and 16 to 18, for example). Relying
// on automatic counting would shift the later opcodes.
enum AEffectOpcodes : int32 {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    // ptr is an ERect**: the plug-in stores the address of its own rectangle there, so that
    // rectangle has to outlive the call.
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Numbered independently of AEffectOpcodes: 1 is audioMasterVersion here but effClose there. Both
// travel as plain int32, so mixing up the directions still compiles.
enum AudioMasterOpcodes : int32 {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    // ptr carries the question as text. The editor's hostCanDo takes only an answer of exactly 1
    // as yes.
    audioMasterCanDo = 37,
    audioMasterUpdateDisplay = 42,
    // index names the parameter. Each begin needs its matching end, as CControl::runDrag does
    // around a drag.
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

enum VstPlugCategory : int32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategGenerator = 11,
};

// Decimal digits of the interface version: 2400 stands for 2.4.
constexpr int32 kVstVersion = 2400;
constexpr int32 kEffectIdentify = fourCharCode('N', 'v', 'E', 'f');

// Text limits, counting the terminator's room separately.
constexpr int kVstMaxParamStrLen = 8;
// Hosts in use pass larger buffers for parameter names and texts than the nominal 8 characters;
// what our plug-ins write there never exceeds this.
constexpr int kVstExtMaxParamStrLen = 15;
// A name of the full 24 characters needs a buffer of 25 bytes.
constexpr int kVstMaxProgNameLen = 24;
constexpr int kVstMaxEffectNameLen = 32;
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;

// The generic view of an event: a 16-byte header and 16 bytes of payload. Look at type before
// casting to a specific record such as VstMidiEvent, which shares the first four fields and the
// size.
struct VstEvent {
    int32 type;
    int32 byteSize;
    int32 deltaFrames;
    int32 flags;
    char data[16];
};

enum VstEventTypes : int32 {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

// A header followed by numEvents pointers; the array length of 2 is only nominal. In a 64-bit
// build five events take 16 + 5 * 8 = 56 bytes, although sizeof gives 32, so never allocate or
// copy by sizeof.
struct VstEvents {
    int32 numEvents;
    intptr reserved;
    VstEvent* events[2];
};

// Overlays VstEvent: noteLength begins at byte 16, where data begins there.
struct VstMidiEvent {
    int32 type;
    int32 byteSize;
    int32 deltaFrames;
    int32 flags;
    int32 noteLength;
    int32 noteOffset;
    // Where char is signed, a status byte such as 0x90 reads as -112, so mask with 0xff before
    // comparing.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Eight doubles, then six int32: 64 + 24 = 88 bytes without padding. Several fields mean something
// only when their bit in flags is set.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    // Counted in quarter notes: at a steady 120 beats per minute and 48000 Hz a quarter lasts
    // 24000 samples, so sample 48000 from the start is position 2.0.
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    int32 smpteOffset;
    int32 smpteFrameRate;
    int32 samplesToNextClock;
    int32 flags;
};

// The bits up to 128 describe the transport and automation; those from 256 on say which fields of
// VstTimeInfo are filled. samplePos and sampleRate have no such bit.
enum VstTimeInfoFlags : int32 {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 2,
    kVstTransportCycleActive = 4,
    kVstTransportRecording = 8,
    kVstAutomationWriting = 64,
    kVstAutomationReading = 128,
    kVstNanosValid = 256,
    kVstPpqPosValid = 512,
    kVstTempoValid = 1024,
    kVstBarsValid = 2048,
    kVstCyclePosValid = 4096,
    kVstTimeSigValid = 8192,
    kVstSmpteValid = 16384,
    kVstClockValid = 32768,
};

// The order is top, left, bottom, right, not x before y: an editor 500 wide and 300 high at the
// origin is {0, 0, 300, 500}.
struct ERect {
    int16 top;
    int16 left;
    int16 bottom;
    int16 right;
};

// Pin properties are filled only by plug-ins that answer effGetInputProperties; ours do not, but a
// host passes this record and the size must be right if one ever does.
struct VstPinProperties {
    char label[64];
    int32 flags;
    int32 arrangementType;
    char shortLabel[8];
    char future[48];
};

// Layout checks: the offsets hosts rely on, for the pointer size of this build.
#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(AEffect) == 192);
// magic takes 4 bytes, and 4 more of padding align the first pointer.
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
// flags ends at 60, and padding brings the pointer-sized field to 64.
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);
static_assert(offsetof(VstEvents, events) == 16);
#elif INTPTR_MAX == INT32_MAX
// Each of the 22 fields before future takes 4 bytes here, so there is no padding: 22 * 4 + 56 =
// 144.
static_assert(sizeof(AEffect) == 144);
static_assert(offsetof(AEffect, dispatcher) == 4);
static_assert(offsetof(AEffect, process) == 8);
static_assert(offsetof(AEffect, setParameter) == 12);
static_assert(offsetof(AEffect, getParameter) == 16);
static_assert(offsetof(AEffect, numPrograms) == 20);
static_assert(offsetof(AEffect, numParams) == 24);
static_assert(offsetof(AEffect, numInputs) == 28);
static_assert(offsetof(AEffect, numOutputs) == 32);
static_assert(offsetof(AEffect, flags) == 36);
static_assert(offsetof(AEffect, resvd1) == 40);
static_assert(offsetof(AEffect, resvd2) == 44);
static_assert(offsetof(AEffect, initialDelay) == 48);
static_assert(offsetof(AEffect, realQualities) == 52);
static_assert(offsetof(AEffect, offQualities) == 56);
static_assert(offsetof(AEffect, ioRatio) == 60);
static_assert(offsetof(AEffect, object) == 64);
static_assert(offsetof(AEffect, user) == 68);
static_assert(offsetof(AEffect, uniqueID) == 72);
static_assert(offsetof(AEffect, version) == 76);
static_assert(offsetof(AEffect, processReplacing) == 80);
static_assert(offsetof(AEffect, processDoubleReplacing) == 84);
static_assert(offsetof(AEffect, future) == 88);
static_assert(offsetof(VstEvents, events) == 8);
#else
#error "unsupported pointer size"
#endif

// These records hold no pointers, so one set of numbers serves both pointer sizes.
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, noteLength) == 16);
static_assert(offsetof(VstMidiEvent, noteOffset) == 20);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(ERect) == 8);
static_assert(offsetof(ERect, left) == 2);
static_assert(offsetof(ERect, bottom) == 4);
static_assert(offsetof(ERect, right) == 6);
