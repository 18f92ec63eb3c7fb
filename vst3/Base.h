// The VST 3 binary interface, part 1: types, result codes, identifiers, FUnknown and the interfaces
// every object and the factory use. Declared here from the published identifiers, method orders and
// layouts; each record's size is checked below for the 32-bit and the 64-bit targets.
//
// The build says which platform conventions apply: DRUMLET_VST3_COM is 1 where the interface follows
// COM (Windows: COM's result codes and identifier byte order, __stdcall on 32-bit x86), 0 elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifndef DRUMLET_VST3_COM
#error "DRUMLET_VST3_COM must be defined by the build (link the vst3_interface target)"
#endif

#if DRUMLET_VST3_COM && defined(__i386__)
#define VST3_CALL __attribute__((stdcall))
#else
#define VST3_CALL
#endif

namespace vst3 {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = char16[128];
using FIDString = const char8*;
using tresult = int32;
using TSize = int64;

constexpr int kString128Units = 128;

#if DRUMLET_VST3_COM
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kNoInterface = -1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif

// An interface or class identifier: 16 bytes made from four 32-bit words, laid out by the platform's
// rule (COM order puts the first word and the halves of the second low byte first).
struct Uid {
    char bytes[16];

    bool is(const void* other) const { return other && std::memcmp(bytes, other, 16) == 0; }
};

constexpr Uid makeUid(uint32 w1, uint32 w2, uint32 w3, uint32 w4) {
    Uid uid{};
    auto put = [&uid](int at, uint32 word, int shift) { uid.bytes[at] = static_cast<char>((word >> shift) & 0xFF); };
#if DRUMLET_VST3_COM
    put(0, w1, 0), put(1, w1, 8), put(2, w1, 16), put(3, w1, 24);
    put(4, w2, 16), put(5, w2, 24), put(6, w2, 0), put(7, w2, 8);
#else
    put(0, w1, 24), put(1, w1, 16), put(2, w1, 8), put(3, w1, 0);
    put(4, w2, 24), put(5, w2, 16), put(6, w2, 8), put(7, w2, 0);
#endif
    put(8, w3, 24), put(9, w3, 16), put(10, w3, 8), put(11, w3, 0);
    put(12, w4, 24), put(13, w4, 16), put(14, w4, 8), put(15, w4, 0);
    return uid;
}

// Interfaces: only the listed methods, in table order; no destructor in the table and no data (the
// identifier is a static member, outside the object).
class FUnknown {
public:
    static constexpr Uid iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    virtual tresult VST3_CALL queryInterface(const char* iid, void** obj) = 0;
    virtual uint32 VST3_CALL addRef() = 0;
    virtual uint32 VST3_CALL release() = 0;

protected:
    ~FUnknown() = default;
};

class IPluginBase : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    virtual tresult VST3_CALL initialize(FUnknown* context) = 0;
    virtual tresult VST3_CALL terminate() = 0;

protected:
    ~IPluginBase() = default;
};

class IBStream : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    enum SeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
    virtual tresult VST3_CALL read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult VST3_CALL write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult VST3_CALL seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult VST3_CALL tell(int64* pos) = 0;

protected:
    ~IBStream() = default;
};

// The factory's records: only char, char16 and 32-bit fields, the same on every platform.
struct PFactoryInfo {
    enum : int32 { kNoFlags = 0, kClassesDiscardable = 1, kComponentNonDiscardable = 8, kUnicode = 16 };
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

constexpr int32 kManyInstances = 0x7FFFFFFF;

struct PClassInfo {
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

struct PClassInfo2 {
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

struct PClassInfoW {
    char cid[16];
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

constexpr const char* kAudioModuleClass = "Audio Module Class";
constexpr const char* kComponentControllerClass = "Component Controller Class";

class IPluginFactory : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    virtual tresult VST3_CALL getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 VST3_CALL countClasses() = 0;
    virtual tresult VST3_CALL getClassInfo(int32 index, PClassInfo* info) = 0;
    // cid and iid point at 16-byte identifiers.
    virtual tresult VST3_CALL createInstance(FIDString cid, FIDString iid, void** obj) = 0;

protected:
    ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
public:
    static constexpr Uid iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    virtual tresult VST3_CALL getClassInfo2(int32 index, PClassInfo2* info) = 0;

protected:
    ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr Uid iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    virtual tresult VST3_CALL getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult VST3_CALL setHostContext(FUnknown* context) = 0;

protected:
    ~IPluginFactory3() = default;
};

class IAttributeList : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
    virtual tresult VST3_CALL setInt(const char* id, int64 value) = 0;
    virtual tresult VST3_CALL getInt(const char* id, int64& value) = 0;
    virtual tresult VST3_CALL setFloat(const char* id, double value) = 0;
    virtual tresult VST3_CALL getFloat(const char* id, double& value) = 0;
    virtual tresult VST3_CALL setString(const char* id, const TChar* string) = 0;
    // sizeInBytes: the room of string in bytes, not in units.
    virtual tresult VST3_CALL getString(const char* id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult VST3_CALL setBinary(const char* id, const void* data, uint32 sizeInBytes) = 0;
    virtual tresult VST3_CALL getBinary(const char* id, const void*& data, uint32& sizeInBytes) = 0;

protected:
    ~IAttributeList() = default;
};

class IMessage : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
    virtual FIDString VST3_CALL getMessageID() = 0;
    virtual void VST3_CALL setMessageID(FIDString id) = 0;
    // No reference is added.
    virtual IAttributeList* VST3_CALL getAttributes() = 0;

protected:
    ~IMessage() = default;
};

class IConnectionPoint : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
    virtual tresult VST3_CALL connect(IConnectionPoint* other) = 0;
    virtual tresult VST3_CALL disconnect(IConnectionPoint* other) = 0;
    virtual tresult VST3_CALL notify(IMessage* message) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IHostApplication : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
    virtual tresult VST3_CALL getName(char16* name) = 0;  // String128
    virtual tresult VST3_CALL createInstance(char* cid, char* iid, void** obj) = 0;

protected:
    ~IHostApplication() = default;
};

static_assert(sizeof(PFactoryInfo) == 452);
static_assert(sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, classFlags) == 180 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, sdkVersion) == 568);
static_assert(sizeof(char16) == 2);

}  // namespace vst3
