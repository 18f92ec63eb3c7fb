// The plug-in's own editor as an LV2 X11 UI in the host's window. The UI runs apart from the audio
// instance (often in another process), so it keeps a plug-in instance of its own that the editor
// shows and edits: port values from the host set its parameters, and what the editor changes goes to
// the host as port values; the chunk (samples, their settings and splits) goes both ways as patch
// messages on the event ports, in parts, the audio instance answering through its worker. What the
// running plug-in shows (meters, the detector over time, the current step) comes as live messages
// after each block, and what the editor asks of the audio (the audition, a learning started or
// stopped) goes as a message of its own. While the editor learns, the strokes the audio instance
// finds come as messages too, and what the editor learns from them goes back on its own.
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/PluginCore.h"
#include "lv2/ChunkParts.h"
#include "lv2/LiveValues.h"
#include "lv2/PortLayout.h"
#include "lv2/PortParams.h"

#ifndef ADAPTER_URI
#error "ADAPTER_URI names the plug-in"
#endif

namespace {

// The window the editor made inside the parent: the parent's newest child.
Window newestChild(Window parent) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    Window root = 0, up = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) && count > 0) found = children[count - 1];
    if (children) XFree(children);
    XCloseDisplay(display);
    return found;
}

class EditorUi final : private core::EditorHost {
public:
    EditorUi(LV2UI_Write_Function write, LV2UI_Controller controller, const LV2_URID_Map* map, float sampleRate)
        : write(write), controller(controller), params(surveyed()), rateHz(sampleRate) {
        chunkUrid = map->map(map->handle, ADAPTER_URI ADAPTER_CHUNK_SUFFIX);
        liveUrid = map->map(map->handle, ADAPTER_URI ADAPTER_LIVE_SUFFIX);
        wordsUrid = map->map(map->handle, ADAPTER_URI ADAPTER_WORDS_SUFFIX);
        editorUrid = map->map(map->handle, ADAPTER_URI ADAPTER_EDITOR_SUFFIX);
        learningUrid = map->map(map->handle, ADAPTER_URI ADAPTER_LEARNING_SUFFIX);
        strokeUrid = map->map(map->handle, ADAPTER_URI ADAPTER_STROKE_SUFFIX);
        learnedUrid = map->map(map->handle, ADAPTER_URI ADAPTER_LEARNED_SUFFIX);
        chunkOffset = map->map(map->handle, ADAPTER_URI ADAPTER_CHUNK_OFFSET_SUFFIX);
        chunkTotal = map->map(map->handle, ADAPTER_URI ADAPTER_CHUNK_TOTAL_SUFFIX);
        atomInt = map->map(map->handle, LV2_ATOM__Int);
        atomVector = map->map(map->handle, LV2_ATOM__Vector);
        atomFloat = map->map(map->handle, LV2_ATOM__Float);
        patchSet = map->map(map->handle, LV2_PATCH__Set);
        patchGet = map->map(map->handle, LV2_PATCH__Get);
        patchProperty = map->map(map->handle, LV2_PATCH__property);
        patchValue = map->map(map->handle, LV2_PATCH__value);
        atomChunk = map->map(map->handle, LV2_ATOM__Chunk);
        atomObject = map->map(map->handle, LV2_ATOM__Object);
        atomUrid = map->map(map->handle, LV2_ATOM__URID);
        eventTransfer = map->map(map->handle, LV2_ATOM__eventTransfer);
        lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(map));
        plugin = makeBundleCore();
        if (!plugin) return;
        plugin->setSampleRate(sampleRate);
        plugin->setBlockSize(1024);
        layout = PortLayout::of(plugin->facts(), params.size());
        if (core::Editor* editor = plugin->editor()) editor->setHost(this);
    }

    ~EditorUi() override {
        if (!opened) return;
        plugin->editor()->close();
        // Closing gives up a learning: the audio instance is told so.
        sendEditorValues();
    }

    bool open(void* parent, LV2UI_Widget* widget, const LV2UI_Resize* resize) {
        if (!plugin || !plugin->editor() || params.size() != static_cast<size_t>(plugin->parameterTable().count)) return false;
        core::Editor& editor = *plugin->editor();
        const core::EditorSize size = editor.size();
        if (!editor.open(parent)) return false;
        opened = true;
        const Window child = newestChild(static_cast<Window>(reinterpret_cast<uintptr_t>(parent)));
        *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(child ? child : reinterpret_cast<uintptr_t>(parent)));
        if (resize) resize->ui_resize(resize->handle, size.width, size.height);
        // The audio instance's chunk, so that the editor shows its samples.
        sendPatch(patchGet, nullptr, 0, 0);
        lastChunk = currentChunk();
        sentLearned = learnedNow();
        // Sent once at the start, so that the audio instance drops a request an editor before this
        // one made (a learning nobody shows any more).
        sendEditorValues(true);
        return true;
    }

    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        if (format == 0 && size == sizeof(float) && port >= layout.firstParam() && port < layout.latency()) {
            const uint32_t index = port - layout.firstParam();
            const float x = *static_cast<const float*>(buffer);
            if (index < portValues.size() && portValues[index] == x && known[index]) return;
            rememberPort(index, x);
            plugin->setParameter(static_cast<int32>(index), params[index].toPlugin(x, rateHz));
            return;
        }
        if (format == eventTransfer && port == layout.notify()) {
            const auto* atom = static_cast<const LV2_Atom*>(buffer);
            if (atom->type != atomObject) return;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
            if (object->body.otype == liveUrid) {
                showLive(object);
                return;
            }
            if (object->body.otype == strokeUrid) {
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get(object, patchValue, &value, 0);
                float values[kMostStrokeValues];
                if (const uint32_t count = vectorOf(value, atomFloat, values, kMostStrokeValues))
                    showLearnedStroke(plugin.get(), values, static_cast<int>(count));
                return;
            }
            if (object->body.otype != patchSet) return;
            const LV2_Atom *property = nullptr, *value = nullptr, *offset = nullptr, *total = nullptr;
            lv2_atom_object_get(object, patchProperty, &property, patchValue, &value, chunkOffset, &offset, chunkTotal, &total, 0);
            if (!property || property->type != atomUrid || property->size < sizeof(LV2_URID) ||
                reinterpret_cast<const LV2_Atom_URID*>(property)->body != chunkUrid) return;
            if (!value || value->type != atomChunk || value->size == 0) return;
            const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(value));
            // A chunk in parts is shown once all have come; one that came broken is not shown at all.
            std::vector<uint8_t> chunk;
            if (offset || total) {
                int32_t at = 0, size = 0;
                if (!intAtom(offset, at) || !intAtom(total, size) || at < 0 || size <= 0) return;
                const ChunkAssembly::Result result = incoming.add(static_cast<uint32_t>(at), static_cast<uint32_t>(size), bytes, value->size);
                // A chunk the host could not pass on whole is asked for once more.
                if (result == ChunkAssembly::Result::Broken && !askedAgain) {
                    askedAgain = true;
                    sendPatch(patchGet, nullptr, 0, 0);
                }
                if (result != ChunkAssembly::Result::Complete) return;
                chunk = incoming.take();
                askedAgain = false;
            } else {
                chunk.assign(bytes, bytes + value->size);
            }
            plugin->loadState(chunk.data(), static_cast<int32>(chunk.size()), false);
            lastChunk = currentChunk();
            sentLearned = learnedNow();
            outgoing.clear();  // what the audio instance holds now stands
        }
    }

    int idle() {
        plugin->editor()->idle();
        sendEditorValues();
        sendLearned();
        // What the editor changed beyond the parameters (a sample added or removed, its settings,
        // the splits) reaches the audio instance as a new chunk, a part at each idle, so that a
        // host's event buffer never takes more than one part of it at a time. What it learned went
        // on its own.
        std::vector<uint8_t> chunk = currentChunk();
        if (chunk != lastChunk && !sameBeyondParameters(chunk, lastChunk) &&
            !loadsAlike(chunk.data(), chunk.size(), lastChunk.data(), lastChunk.size())) {
            outgoing = chunk;
            outgoingSent = 0;
        }
        lastChunk = std::move(chunk);
        if (outgoingSent < outgoing.size()) {
            const auto size = static_cast<uint32_t>(std::min<size_t>(kChunkPartBytes, outgoing.size() - outgoingSent));
            sendPatch(patchSet, outgoing.data() + outgoingSent, size, static_cast<uint32_t>(outgoingSent));
            outgoingSent += size;
            if (outgoingSent == outgoing.size()) outgoing.clear();
        }
        return 0;
    }

private:
    static const std::vector<PortParam>& surveyed() {
        static const std::vector<PortParam> params = [] {
            std::unique_ptr<core::PluginCore> core = makeBundleCore();
            return core ? portParamsOf(core->parameterTable()) : std::vector<PortParam>{};
        }();
        return params;
    }

    // core::EditorHost: what the user sets in the editor goes to the host as the port's value.
    void editParameter(int32 index, float value) override {
        plugin->setParameter(index, value);
        if (index < 0 || static_cast<size_t>(index) >= params.size()) return;
        float x = params[static_cast<size_t>(index)].toPort(value, rateHz);
        rememberPort(static_cast<uint32_t>(index), x);
        write(controller, layout.firstParam() + static_cast<uint32_t>(index), sizeof(float), 0, &x);
    }
    void beginEditing(int32) override {}
    void endEditing(int32) override {}
    // A mouse loop holds the host's idle, and this one with it, until the button is up: what the
    // editor asks for meanwhile (the audition while the waveform is held) goes out from the loop.
    bool wantsLoopIdle() override { return true; }
    void loopIdle() override { sendEditorValues(); }

    // The elements of a vector of 4-byte children of this type, at most max; how many.
    uint32_t vectorOf(const LV2_Atom* atom, LV2_URID type, void* out, uint32_t max) const {
        if (!atom || atom->type != atomVector || atom->size < sizeof(LV2_Atom_Vector_Body)) return 0;
        const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(atom);
        if (vector->body.child_type != type || vector->body.child_size != 4) return 0;
        const uint32_t count = std::min<uint32_t>((atom->size - sizeof(LV2_Atom_Vector_Body)) / 4, max);
        std::memcpy(out, vector + 1, count * 4);
        return count;
    }

    bool intAtom(const LV2_Atom* atom, int32_t& out) const {
        if (!atom || atom->type != atomInt || atom->size < sizeof(int32_t)) return false;
        out = reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
        return true;
    }

    void showLive(const LV2_Atom_Object* object) {
        const LV2_Atom *value = nullptr, *words = nullptr, *learning = nullptr;
        lv2_atom_object_get(object, patchValue, &value, wordsUrid, &words, learningUrid, &learning, 0);
        float values[kMostLiveValues];
        if (const uint32_t count = vectorOf(value, atomFloat, values, kMostLiveValues))
            showLiveValues(plugin.get(), values, static_cast<int>(count));
        uint32_t columns[kMostLiveWords];
        if (const uint32_t count = vectorOf(words, atomInt, columns, kMostLiveWords))
            showLiveWords(plugin.get(), columns, static_cast<int>(count));
        float learningValues[kMostLearningValues];
        if (const uint32_t count = vectorOf(learning, atomFloat, learningValues, kMostLearningValues))
            showLearningValues(plugin.get(), learningValues, static_cast<int>(count));
    }

    // What the editor asks of the audio, to the audio instance when it changed (or when asked to).
    void sendEditorValues(bool always = false) {
        float values[kMostEditorValues];
        const int count = takeEditorValues(plugin.get(), values);
        if (count <= 0 || (!always && count == sentEditorCount && std::equal(values, values + count, sentEditor))) return;
        std::copy(values, values + count, sentEditor);
        sentEditorCount = count;
        uint8_t message[128];
        lv2_atom_forge_set_buffer(&forge, message, sizeof message);
        LV2_Atom_Forge_Frame frame;
        auto* object = reinterpret_cast<LV2_Atom*>(forge.buf + forge.offset);
        if (!lv2_atom_forge_object(&forge, &frame, 0, editorUrid)) return;
        lv2_atom_forge_key(&forge, patchValue);
        lv2_atom_forge_vector(&forge, sizeof(float), atomFloat, static_cast<uint32_t>(count), values);
        lv2_atom_forge_pop(&forge, &frame);
        write(controller, layout.events(), lv2_atom_total_size(object), eventTransfer, object);
    }

    std::vector<uint8_t> learnedNow() {
        uint8_t bytes[kMostLearnedBytes];
        const int size = learnedBytes(plugin.get(), bytes);
        return std::vector<uint8_t>(bytes, bytes + std::max(0, size));
    }

    // What the editor learned, to the audio instance when it is new.
    void sendLearned() {
        std::vector<uint8_t> now = learnedNow();
        if (now.empty() || now == sentLearned) return;
        sentLearned = std::move(now);
        buffer.assign(sentLearned.size() + 128, 0);
        lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
        LV2_Atom_Forge_Frame frame;
        auto* object = reinterpret_cast<LV2_Atom*>(forge.buf + forge.offset);
        lv2_atom_forge_object(&forge, &frame, 0, patchSet);
        lv2_atom_forge_key(&forge, patchProperty);
        lv2_atom_forge_urid(&forge, learnedUrid);
        lv2_atom_forge_key(&forge, patchValue);
        lv2_atom_forge_atom(&forge, static_cast<uint32_t>(sentLearned.size()), atomChunk);
        lv2_atom_forge_write(&forge, sentLearned.data(), static_cast<uint32_t>(sentLearned.size()));
        lv2_atom_forge_pop(&forge, &frame);
        write(controller, layout.events(), lv2_atom_total_size(object), eventTransfer, object);
    }

    void rememberPort(uint32_t index, float x) {
        if (portValues.size() < params.size()) {
            portValues.resize(params.size());
            known.resize(params.size());
        }
        portValues[index] = x;
        known[index] = true;
    }

    std::vector<uint8_t> currentChunk() {
        void* data = nullptr;
        const int32 size = plugin->saveState(&data, false);
        if (size <= 0 || !data) return {};
        return {static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size};
    }

    // The parameters travel as port values; a chunk that differs only in them need not be sent.
    bool sameBeyondParameters(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const {
        const size_t skip = 4 * params.size();
        return a.size() == b.size() && a.size() >= skip && std::memcmp(a.data() + skip, b.data() + skip, a.size() - skip) == 0;
    }

    // A patch message about the chunk: a part of it (size bytes at offset in outgoing), or none.
    void sendPatch(LV2_URID type, const void* chunk, uint32_t size, uint32_t offset) {
        buffer.assign(size + 256, 0);
        lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
        LV2_Atom_Forge_Frame frame;
        auto* object = reinterpret_cast<LV2_Atom*>(forge.buf + forge.offset);
        lv2_atom_forge_object(&forge, &frame, 0, type);
        lv2_atom_forge_key(&forge, patchProperty);
        lv2_atom_forge_urid(&forge, chunkUrid);
        if (chunk) {
            lv2_atom_forge_key(&forge, chunkOffset);
            lv2_atom_forge_int(&forge, static_cast<int32_t>(offset));
            lv2_atom_forge_key(&forge, chunkTotal);
            lv2_atom_forge_int(&forge, static_cast<int32_t>(outgoing.size()));
            lv2_atom_forge_key(&forge, patchValue);
            lv2_atom_forge_atom(&forge, size, atomChunk);
            lv2_atom_forge_write(&forge, chunk, size);
        }
        lv2_atom_forge_pop(&forge, &frame);
        write(controller, layout.events(), lv2_atom_total_size(object), eventTransfer, object);
    }

    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const std::vector<PortParam>& params;
    double rateHz;
    std::unique_ptr<core::PluginCore> plugin;
    PortLayout layout;
    bool opened = false;
    std::vector<float> portValues;
    std::vector<bool> known;
    std::vector<uint8_t> lastChunk;
    std::vector<uint8_t> sentLearned;  // what the audio instance holds of what the editor learned
    std::vector<uint8_t> outgoing;  // the chunk being sent in parts
    size_t outgoingSent = 0;
    ChunkAssembly incoming;
    bool askedAgain = false;
    float sentEditor[kMostEditorValues] = {};
    int sentEditorCount = 0;
    std::vector<uint8_t> buffer;
    LV2_Atom_Forge forge;
    LV2_URID chunkUrid, liveUrid, wordsUrid, editorUrid, learningUrid, strokeUrid, learnedUrid, chunkOffset, chunkTotal, atomVector, atomFloat, atomInt, patchSet,
        patchGet, patchProperty, patchValue, atomChunk, atomObject, atomUrid, eventTransfer;
};

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    void* parent = nullptr;
    const LV2_URID_Map* map = nullptr;
    const LV2UI_Resize* resize = nullptr;
    const LV2_Options_Option* options = nullptr;
    for (int i = 0; features && features[i]; ++i) {
        const char* uri = features[i]->URI;
        if (std::strcmp(uri, LV2_UI__parent) == 0) parent = features[i]->data;
        if (std::strcmp(uri, LV2_URID__map) == 0) map = static_cast<const LV2_URID_Map*>(features[i]->data);
        if (std::strcmp(uri, LV2_UI__resize) == 0) resize = static_cast<const LV2UI_Resize*>(features[i]->data);
        if (std::strcmp(uri, LV2_OPTIONS__options) == 0) options = static_cast<const LV2_Options_Option*>(features[i]->data);
    }
    if (!parent || !map || !write) return nullptr;
    float rate = 44100.0f;
    if (options) {
        const LV2_URID key = map->map(map->handle, LV2_PARAMETERS__sampleRate);
        const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
        for (const LV2_Options_Option* o = options; o->key; ++o)
            if (o->key == key && o->type == floatType && o->value && *static_cast<const float*>(o->value) > 0.0f)
                rate = *static_cast<const float*>(o->value);
    }
    auto* ui = new (std::nothrow) EditorUi(write, controller, map, rate);
    if (ui && !ui->open(parent, widget, resize)) {
        delete ui;
        return nullptr;
    }
    return ui;
}

void cleanup(LV2UI_Handle h) { delete static_cast<EditorUi*>(h); }

void portEvent(LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    static_cast<EditorUi*>(h)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle h) { return static_cast<EditorUi*>(h)->idle(); }

const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface = {idle};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptor = {ADAPTER_URI "#ui", instantiate, cleanup, portEvent, extensionData};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
