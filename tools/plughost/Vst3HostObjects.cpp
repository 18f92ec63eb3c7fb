/*
 * Supplies the objects a VST 3 plug-in expects from its host: the application, messages, streams,
 * parameter changes, events, edit notices and the editor's frame. The plug-in asks for interfaces
 * through queryInterface, and createInstance makes the messages and attribute lists, which delete
 * themselves when their last reference goes. Parameter changes, events and stream bytes are held
 * in memory, where either side can add and read them. Edits and restarts are passed to the onEdit
 * and onRestart callbacks when these are set. Event handlers and timers registered with the frame
 * run only when turn is called.
 */
#include "tools/plughost/Vst3HostObjects.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <variant>

#include "platform/Poll.h"
#include "vst3/Text.h"

namespace plughost {

using namespace vst3;

namespace {

// Messages and their attributes, made for a plug-in that talks to itself between component and
// controller; they live while the plug-in holds them.
class HostAttributes final : public IAttributeList {
public:
    tresult VST3_CALL queryInterface(const char* iid, void** obj) override {
        if (offer<FUnknown>(this, iid, obj) || offer<IAttributeList>(this, iid, obj)) return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 VST3_CALL addRef() override { return refs.add(); }
    uint32 VST3_CALL release() override {
        const uint32 left = refs.drop();
        if (left == 0) delete this;
        return left;
    }
    tresult VST3_CALL setInt(const char* id, int64 value) override { return put(id, value); }
    tresult VST3_CALL getInt(const char* id, int64& value) override { return get(id, value); }
    tresult VST3_CALL setFloat(const char* id, double value) override { return put(id, value); }
    tresult VST3_CALL getFloat(const char* id, double& value) override { return get(id, value); }
    // The text is copied, and reading stops at the terminator or after 1 << 20 units, whichever
    // comes first.
    tresult VST3_CALL setString(const char* id, const TChar* string) override {
        if (!string) return kInvalidArgument;
        std::u16string text;
        for (int i = 0; string[i] && i < (1 << 20); ++i) text += string[i];
        return put(id, text);
    }
    tresult VST3_CALL getString(const char* id, TChar* string, uint32 sizeInBytes) override {
        std::u16string text;
        // The size check comes before the subtraction below, which would wrap around for a buffer
        // smaller than one unit.
        if (!string || sizeInBytes < sizeof(TChar) || get(id, text) != kResultOk) return kResultFalse;
        // One unit is kept for the terminator, and longer text is cut without an error: 8 bytes
        // hold 4 units, so "hello" comes back as "hel".
        const std::size_t room = sizeInBytes / sizeof(TChar) - 1;
        const std::size_t n = std::min(room, text.size());
        std::copy_n(text.begin(), n, string);
        string[n] = 0;
        return kResultOk;
    }
    tresult VST3_CALL setBinary(const char* id, const void* data, uint32 sizeInBytes) override {
        if (!data && sizeInBytes > 0) return kInvalidArgument;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return put(id, std::vector<std::uint8_t>(bytes, bytes + sizeInBytes));
    }
    tresult VST3_CALL getBinary(const char* id, const void*& data, uint32& sizeInBytes) override {
        const auto found = values.find(id ? id : "");
        // Null both for an unknown id and for a value of another type.
        const auto* bytes = found == values.end() ? nullptr : std::get_if<std::vector<std::uint8_t>>(&found->second);
        if (!bytes) return kResultFalse;
        // The plug-in gets a pointer into the stored value, not a copy. It holds until the same id
        // is set again or the list is deleted; setting other ids does not move it, since map
        // entries stay in place.
        data = bytes->data();
        sizeInBytes = static_cast<uint32>(bytes->size());
        return kResultOk;
    }

private:
    using Value = std::variant<int64, double, std::u16string, std::vector<std::uint8_t>>;
    // Setting an id again replaces its value, even one of another type. T must be one of the types
    // in Value.
    template <class T>
    tresult put(const char* id, T value) {
        if (!id) return kInvalidArgument;
        values[id] = std::move(value);
        return kResultOk;
    }
    // Nothing is converted: a value stored with setInt and asked for with getFloat gives
    // kResultFalse, and the caller's variable keeps what it had.
    template <class T>
    tresult get(const char* id, T& value) {
        const auto found = values.find(id ? id : "");
        if (found == values.end() || !std::holds_alternative<T>(found->second)) return kResultFalse;
        value = std::get<T>(found->second);
        return kResultOk;
    }

    RefCount refs;
    std::map<std::string, Value> values;
};

// A message holds one reference to its attribute list from construction until its own last
// release. getAttributes adds none for the caller, so a plug-in that wants the list to outlive the
// message must add its own.
class HostMessage final : public IMessage {
public:
    tresult VST3_CALL queryInterface(const char* iid, void** obj) override {
        if (offer<FUnknown>(this, iid, obj) || offer<IMessage>(this, iid, obj)) return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 VST3_CALL addRef() override { return refs.add(); }
    uint32 VST3_CALL release() override {
        const uint32 left = refs.drop();
        if (left == 0) {
            // Released rather than deleted, because the plug-in may still hold a reference to the
            // list.
            attributes->release();
            delete this;
        }
        return left;
    }
    // The pointer is into the message's own string and holds until the next setMessageID or the
    // message's end.
    FIDString VST3_CALL getMessageID() override { return id.c_str(); }
    void VST3_CALL setMessageID(FIDString given) override { id = given ? given : ""; }
    IAttributeList* VST3_CALL getAttributes() override { return attributes; }

private:
    RefCount refs;
    std::string id;
    HostAttributes* attributes = new HostAttributes();
};

}  // namespace

tresult Vst3HostApplication::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (offer<FUnknown>(this, iid, obj) || offer<IHostApplication>(this, iid, obj)) return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

tresult Vst3HostApplication::getName(char16* name) {
    if (!name) return kInvalidArgument;
    copyUtf16(name, kString128Units, "plughost");
    return kResultOk;
}

// cid chooses the class to make and iid the interface to return it by. Only messages and attribute
// lists can be made; any other class gives kResultFalse with *obj null.
tresult Vst3HostApplication::createInstance(char* cid, char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    FUnknown* made = nullptr;
    if (IMessage::iid.is(cid))
        made = new (std::nothrow) HostMessage();
    else if (IAttributeList::iid.is(cid))
        made = new (std::nothrow) HostAttributes();
    if (!made) return kResultFalse;
    const tresult result = made->queryInterface(iid, obj);
    // Gives up the creator's reference. After a successful query the plug-in's reference keeps the
    // object alive; after a refused one this call deletes it.
    made->release();
    return result;
}

tresult Vst3MemoryStream::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (offer<FUnknown>(this, iid, obj) || offer<IBStream>(this, iid, obj)) return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

// Reading at the end succeeds with a count of 0, so callers must go by numBytesRead and not by the
// result.
tresult Vst3MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytesRead) *numBytesRead = 0;
    if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
    // seek may leave the position past the end, where the plain subtraction would wrap around.
    const std::size_t left = position < bytes.size() ? bytes.size() - position : 0;
    // The smallest of three limits applies: with 10 bytes left, 6 asked for and mostPerRead 4, the
    // read gives 4 and the caller has to ask again. A mostPerRead below 1 counts as 1, so that a
    // reader who loops still advances.
    const auto n = static_cast<int32>(std::min<std::size_t>({left, static_cast<std::size_t>(numBytes),
                                                             static_cast<std::size_t>(std::max(mostPerRead, 1))}));
    if (n > 0) std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(n));
    position += static_cast<std::size_t>(n);
    if (numBytesRead) *numBytesRead = n;
    return kResultOk;
}

tresult Vst3MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten) *numBytesWritten = 0;
    if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
    const auto* from = static_cast<const std::uint8_t*>(buffer);
    // The stream grows only when the write passes its end; otherwise bytes are overwritten in
    // place. After a seek past the end the gap is filled with zeros: 2 bytes written at position 6
    // of a 4-byte stream make it 8 long, with zeros at 4 and 5.
    if (position + static_cast<std::size_t>(numBytes) > bytes.size()) bytes.resize(position + static_cast<std::size_t>(numBytes));
    std::copy_n(from, numBytes, bytes.begin() + static_cast<std::ptrdiff_t>(position));
    position += static_cast<std::size_t>(numBytes);
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
}

// pos is relative to the start, the position or the end: with 10 bytes, -4 from the end goes to 6.
// A target before the start is refused and leaves the position alone, while one past the end is
// accepted.
tresult Vst3MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    int64 base = 0;
    if (mode == kIBSeekCur)
        base = static_cast<int64>(position);
    else if (mode == kIBSeekEnd)
        base = static_cast<int64>(bytes.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;
    const int64 target = base + pos;
    if (target < 0) return kResultFalse;
    position = static_cast<std::size_t>(target);
    if (result) *result = target;
    return kResultOk;
}

tresult Vst3MemoryStream::tell(int64* pos) {
    if (!pos) return kInvalidArgument;
    *pos = static_cast<int64>(position);
    return kResultOk;
}

tresult Vst3ParamQueue::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (offer<FUnknown>(this, iid, obj) || offer<IParamValueQueue>(this, iid, obj)) return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

tresult Vst3ParamQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
    if (index < 0 || index >= getPointCount()) return kInvalidArgument;
    sampleOffset = points[static_cast<std::size_t>(index)].first;
    value = points[static_cast<std::size_t>(index)].second;
    return kResultOk;
}

// Points stay in ascending offsets; one at an offset already there replaces it.
tresult Vst3ParamQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
    // Finds the first point not before sampleOffset. With points at 0 and 64, adding 32 inserts at
    // index 1 and moves 64 to index 2, so an index returned earlier may no longer fit its point.
    auto at = std::lower_bound(points.begin(), points.end(), sampleOffset,
                               [](const auto& point, int32 offset) { return point.first < offset; });
    if (at != points.end() && at->first == sampleOffset)
        at->second = value;
    else
        at = points.insert(at, {sampleOffset, value});
    index = static_cast<int32>(at - points.begin());
    return kResultOk;
}

tresult Vst3ParameterChanges::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (offer<FUnknown>(this, iid, obj) || offer<IParameterChanges>(this, iid, obj)) return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

// The queue still belongs to this object; the caller only borrows it.
IParamValueQueue* Vst3ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= getParameterCount()) return nullptr;
    return queues[static_cast<std::size_t>(index)].get();
}

// Keeps one queue per parameter: an ID already present gets its existing queue back, so its points
// gather in one place.
IParamValueQueue* Vst3ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    for (std::size_t i = 0; i < queues.size(); ++i)
        if (queues[i]->getParameterId() == id) {
            index = static_cast<int32>(i);
            return queues[i].get();
        }
    // Each queue is allocated on its own, so pointers handed out earlier stay valid when the list
    // grows.
    queues.push_back(std::make_unique<Vst3ParamQueue>(id));
    index = static_cast<int32>(queues.size() - 1);
    return queues.back().get();
}

void Vst3ParameterChanges::add(ParamID id, int32 offset, ParamValue value) {
    int32 index = 0;
    // index first receives the queue's place and then the point's; neither is needed here.
    addParameterData(id, index)->addPoint(offset, value, index);
}

tresult Vst3EventList::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (offer<FUnknown>(this, iid, obj) || offer<IEventList>(this, iid, obj)) return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

tresult Vst3EventList::getEvent(int32 index, Event& e) {
    if (index < 0 || index >= getEventCount()) return kInvalidArgument;
    e = events[static_cast<std::size_t>(index)];
    return kResultOk;
}

// Events keep the order in which they were added; unlike a queue's points, they are not sorted by
// offset.
tresult Vst3EventList::addEvent(Event& e) {
    events.push_back(e);
    return kResultOk;
}

tresult Vst3ComponentHandler::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (offer<FUnknown>(this, iid, obj) || offer<IComponentHandler>(this, iid, obj)) return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

// The first argument of onEdit tells the step: 0 for begin, 1 for a new value, 2 for end. Begin
// and end carry no value, so they pass 0.0.
tresult Vst3ComponentHandler::beginEdit(ParamID id) {
    if (onEdit) onEdit(0, id, 0.0);
    return kResultOk;
}

tresult Vst3ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized) {
    if (onEdit) onEdit(1, id, valueNormalized);
    return kResultOk;
}

tresult Vst3ComponentHandler::endEdit(ParamID id) {
    if (onEdit) onEdit(2, id, 0.0);
    return kResultOk;
}

tresult Vst3ComponentHandler::restartComponent(int32 flags) {
    if (onRestart) onRestart(flags);
    return kResultOk;
}

tresult Vst3PlugFrame::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    // FUnknown is reached by way of IPlugFrame, since the object is also an IRunLoop and the
    // conversion would otherwise be ambiguous. Without offersRunLoop a request for IRunLoop is
    // refused like an unknown interface.
    if (offer<FUnknown, IPlugFrame>(this, iid, obj) || offer<IPlugFrame>(this, iid, obj) ||
        (offersRunLoop && offer<IRunLoop>(this, iid, obj)))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

// The window keeps the size the editor reported when it opened: the view is told its size is that.
tresult Vst3PlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
    if (!view || !newSize) return kInvalidArgument;
    return view->onSize(newSize);
}

tresult Vst3PlugFrame::registerEventHandler(IEventHandler* handler, int fd) {
    if (!handler) return kInvalidArgument;
    // A handler may be registered for several descriptors, one entry each; unregisterEventHandler
    // removes them all together.
    handlers.emplace_back(handler, fd);
    return kResultOk;
}

tresult Vst3PlugFrame::unregisterEventHandler(IEventHandler* handler) {
    std::erase_if(handlers, [handler](const auto& entry) { return entry.first == handler; });
    return kResultOk;
}

// The interval is ignored: a registered timer fires on each turn, so its pace is that of the calls
// to turn.
tresult Vst3PlugFrame::registerTimer(ITimerHandler* handler, uint64) {
    if (!handler) return kInvalidArgument;
    timers.push_back(handler);
    return kResultOk;
}

tresult Vst3PlugFrame::unregisterTimer(ITimerHandler* handler) {
    std::erase(timers, handler);
    return kResultOk;
}

// Copies first: a handler may unregister itself, or another, while it runs.
void Vst3PlugFrame::turn() {
    const auto waiting = handlers;
    // The copy gives the order and the live list decides: an entry removed by an earlier handler
    // is skipped, and one added meanwhile waits for the next turn.
    for (const auto& entry : waiting)
        if (std::find(handlers.begin(), handlers.end(), entry) != handlers.end() && platform::hasInput(entry.second))
            entry.first->onFDIsSet(entry.second);
    // Copied only after the event handlers have run, so a timer registered by one of them fires in
    // this same turn. A timer added by another timer waits for the next.
    const auto due = timers;
    for (ITimerHandler* timer : due)
        if (std::find(timers.begin(), timers.end(), timer) != timers.end()) timer->onTimer();
}

}  // namespace plughost
