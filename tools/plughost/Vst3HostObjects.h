// What a VST 3 host hands its plug-ins: the host context, messages and their attributes, streams,
// parameter queues and event lists for the process call, the component handler and the editor's
// frame with its run loop. Objects the host owns as members count references but are not deleted
// through them; only messages and attribute lists a plug-in asks for are made on the heap.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vst3/Controller.h"
#include "vst3/Unknown.h"
#include "vst3/View.h"

namespace plughost {

// Counts references for an object that its owner keeps and deletes.
#define PLUGHOST_VST3_KEPT_OBJECT                                   \
    vst3::uint32 VST3_CALL addRef() override { return refs.add(); } \
    vst3::uint32 VST3_CALL release() override { return refs.drop(); }

class Vst3HostApplication final : public vst3::IHostApplication {
public:
    vst3::tresult VST3_CALL queryInterface(const char* iid, void** obj) override;
    PLUGHOST_VST3_KEPT_OBJECT
    vst3::tresult VST3_CALL getName(vst3::char16* name) override;
    vst3::tresult VST3_CALL createInstance(char* cid, char* iid, void** obj) override;

private:
    vst3::RefCount refs;
};

// A stream over bytes in memory: what a component writes, or what is handed back for it to read.
class Vst3MemoryStream final : public vst3::IBStream {
public:
    Vst3MemoryStream() = default;
    explicit Vst3MemoryStream(std::vector<std::uint8_t> bytes) : bytes(std::move(bytes)) {}
    vst3::tresult VST3_CALL queryInterface(const char* iid, void** obj) override;
    PLUGHOST_VST3_KEPT_OBJECT
    vst3::tresult VST3_CALL read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
    vst3::tresult VST3_CALL write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
    vst3::tresult VST3_CALL seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
    vst3::tresult VST3_CALL tell(vst3::int64* pos) override;

    const std::vector<std::uint8_t>& data() const { return bytes; }
    void rewind() { position = 0; }
    // At most this many bytes per read, as a host's stream may give: a plug-in must read on.
    vst3::int32 mostPerRead = 0x7FFFFFFF;

private:
    vst3::RefCount refs;
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

class Vst3ParamQueue final : public vst3::IParamValueQueue {
public:
    explicit Vst3ParamQueue(vst3::ParamID id) : id(id) {}
    vst3::tresult VST3_CALL queryInterface(const char* iid, void** obj) override;
    PLUGHOST_VST3_KEPT_OBJECT
    vst3::ParamID VST3_CALL getParameterId() override { return id; }
    vst3::int32 VST3_CALL getPointCount() override { return static_cast<vst3::int32>(points.size()); }
    vst3::tresult VST3_CALL getPoint(vst3::int32 index, vst3::int32& sampleOffset, vst3::ParamValue& value) override;
    vst3::tresult VST3_CALL addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32& index) override;

private:
    vst3::RefCount refs;
    vst3::ParamID id;
    std::vector<std::pair<vst3::int32, vst3::ParamValue>> points;
};

class Vst3ParameterChanges final : public vst3::IParameterChanges {
public:
    vst3::tresult VST3_CALL queryInterface(const char* iid, void** obj) override;
    PLUGHOST_VST3_KEPT_OBJECT
    vst3::int32 VST3_CALL getParameterCount() override { return static_cast<vst3::int32>(queues.size()); }
    vst3::IParamValueQueue* VST3_CALL getParameterData(vst3::int32 index) override;
    vst3::IParamValueQueue* VST3_CALL addParameterData(const vst3::ParamID& id, vst3::int32& index) override;

    // A point in the queue of id, made when it has none.
    void add(vst3::ParamID id, vst3::int32 offset, vst3::ParamValue value);
    void clear() { queues.clear(); }
    bool empty() const { return queues.empty(); }

private:
    vst3::RefCount refs;
    std::vector<std::unique_ptr<Vst3ParamQueue>> queues;
};

class Vst3EventList final : public vst3::IEventList {
public:
    vst3::tresult VST3_CALL queryInterface(const char* iid, void** obj) override;
    PLUGHOST_VST3_KEPT_OBJECT
    vst3::int32 VST3_CALL getEventCount() override { return static_cast<vst3::int32>(events.size()); }
    vst3::tresult VST3_CALL getEvent(vst3::int32 index, vst3::Event& e) override;
    vst3::tresult VST3_CALL addEvent(vst3::Event& e) override;

    std::vector<vst3::Event> events;

private:
    vst3::RefCount refs;
};

// The host's side of edits and restarts, passed on to whoever hosts the plug-in.
class Vst3ComponentHandler final : public vst3::IComponentHandler {
public:
    vst3::tresult VST3_CALL queryInterface(const char* iid, void** obj) override;
    PLUGHOST_VST3_KEPT_OBJECT
    vst3::tresult VST3_CALL beginEdit(vst3::ParamID id) override;
    vst3::tresult VST3_CALL performEdit(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
    vst3::tresult VST3_CALL endEdit(vst3::ParamID id) override;
    vst3::tresult VST3_CALL restartComponent(vst3::int32 flags) override;

    std::function<void(int kind, vst3::ParamID id, vst3::ParamValue value)> onEdit;  // kind: 0 begin, 1 perform, 2 end
    std::function<void(vst3::int32 flags)> onRestart;

private:
    vst3::RefCount refs;
};

// The editor's frame, with the run loop Linux editors take their timers and events from: the host
// turns it at each of its idles, calling each timer once and each handler whose descriptor waits.
class Vst3PlugFrame final : public vst3::IPlugFrame, public vst3::IRunLoop {
public:
    vst3::tresult VST3_CALL queryInterface(const char* iid, void** obj) override;
    PLUGHOST_VST3_KEPT_OBJECT
    vst3::tresult VST3_CALL resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) override;
    vst3::tresult VST3_CALL registerEventHandler(vst3::IEventHandler* handler, int fd) override;
    vst3::tresult VST3_CALL unregisterEventHandler(vst3::IEventHandler* handler) override;
    vst3::tresult VST3_CALL registerTimer(vst3::ITimerHandler* handler, vst3::uint64 milliseconds) override;
    vst3::tresult VST3_CALL unregisterTimer(vst3::ITimerHandler* handler) override;

    void turn();
    // Whether the frame answers IRunLoop. Windows hosts have none (an editor there idles from the
    // thread's message loop); plughost gives one there only for headless pictures, whose idles it counts.
    bool offersRunLoop = true;

private:
    vst3::RefCount refs;
    std::vector<vst3::ITimerHandler*> timers;
    std::vector<std::pair<vst3::IEventHandler*, int>> handlers;
};

#undef PLUGHOST_VST3_KEPT_OBJECT

}  // namespace plughost
