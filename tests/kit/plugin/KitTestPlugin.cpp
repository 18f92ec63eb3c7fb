// A small plug-in whose editor is made of the kit and the shared controls only: two knobs, a toggle,
// a menu and a button. The tests open it through plughost, headless and in a real window.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "controls/CTextButton.h"
#include "controls/CValueKnob.h"
#include "host/CoreEffect.h"
#include "kit/Kit.h"

namespace {

// The plug-in copies two channels of audio from input to output and holds four normalised
// parameters, which its editor shows and edits. The values live in the core's atomics; the editor
// keeps none of its own and reads them back through getParameter. A move of a control reaches
// valueChanged, which reports it with setParameterAutomated. A change made in the core goes the
// other way: setParameter stores the value first and only then tells the editor, which would
// otherwise read the old one. createEffectInstance builds the core, whose constructor makes the
// editor, and hands it to a CoreEffect.
enum Param { kGain, kFrequency, kSwitch, kMode, kParamCount };
const char* const kNames[kParamCount] = {"Gain", "Frequency", "Switch", "Mode"};
const char* const kModes[] = {"one", "two", "three"};
// Must equal the number of strings in kModes: the menu is filled from the array, but values are
// scaled with this count, so three modes sit at 0, 0.5 and 1.
constexpr int kModeCount = 3;
constexpr int kFaceId = 10002;

// The buffer needs nine bytes. strncpy writes no terminator when the text has eight characters or
// more, hence the explicit zero; longer text is cut.
void copyText(char* out, const char* text) {
    std::strncpy(out, text, 8);
    out[8] = '\0';
}

// The knob face: a dark ring on the panel grey, 37 x 39 like the editors' own.
CBitmap* makeFace() {
    auto* face = new (std::nothrow) CBitmap(37, 39);
    if (!face || !face->isLoaded()) return face;
    for (int y = 0; y < 39; ++y)
        for (int x = 0; x < 37; ++x) {
            // Measured from the pixel's centre to the point (18.5, 18.0). Pixel (18, 27) gives 9.5
            // and falls in the ring; pixel (18, 18) gives 0.5 and takes the panel grey.
            const double d = std::hypot(x + 0.5 - 18.5, y + 0.5 - 18.0);
            const CColor c = d > 8.5 && d < 10.5 ? CColor(120, 120, 120) : CColor(214, 214, 214);
            face->pixels()[y * 37 + x] = c.packed();
        }
    return face;
}

// Hands itself to its controls as their listener, so edits arrive in valueChanged while values
// from the core arrive in setParameter.
class KitTestEditor : public AEffGUIEditor, public CControlListener {
public:
    // The rectangle lists top, left, bottom, right, so 90 is the height and 260 the width,
    // matching the frame made in open.
    explicit KitTestEditor(core::PluginCore* effect) : AEffGUIEditor(effect) { rect = EditorRect{0, 0, 90, 260}; }

    bool open(void* ptr) override {
        AEffGUIEditor::open(ptr);
        frame = new (std::nothrow) CFrame(CRect(0, 0, 260, 90), ptr, this);
        if (!frame) return false;
        frame->setBackgroundColor(CColor(204, 204, 204));
        core::PluginCore* fx = effect;
        CBitmap* face = makeFace();
        knobs[0] = new CValueKnob(CRect(10, 10, 47, 49), this, kGain, 100, face, CPoint(), fx);
        knobs[1] = new CValueKnob(CRect(55, 10, 92, 49), this, kFrequency, 100, face, CPoint(), fx);
        knobs[0]->setDefaultValue(0.5f);
        knobs[1]->setDefaultValue(0.25f);
        // Gives up the reference from makeFace, once both knobs have been handed the bitmap.
        if (face) face->forget();
        frame->addView(knobs[0]);
        frame->addView(knobs[1]);
        toggle = new CTextToggle(CRect(100, 12, 170, 26), this, kSwitch, "toggle");
        frame->addView(toggle);
        menu = new COptionMenu(CRect(100, 34, 170, 48), this, kMode, nullptr, nullptr, kPopupStyle);
        menu->setFont(kNormalFont, 12, kBoldFace);
        menu->setFontColor(CColor(51, 51, 51));
        menu->setBackColor(CColor(204, 204, 204));
        menu->setFrameColor(CColor(153, 153, 153));
        for (const char* mode : kModes) menu->addEntry(mode);
        frame->addView(menu);
        // The tag lies outside the parameter range, so valueChanged ignores the button.
        button = new CTextButton(CRect(180, 12, 240, 26), this, 9999, "press");
        frame->addView(button);
        // Comes last because setParameter uses the knobs, the toggle and the menu without testing
        // them.
        for (int i = 0; i < kParamCount; ++i) setParameter(i, effect->getParameter(i));
        return true;
    }

    void close() override {
        knobs[0] = knobs[1] = nullptr;
        toggle = nullptr;
        button = nullptr;
        menu = nullptr;
        AEffGUIEditor::close();
    }

    // The value passed in is ignored and the stored one read instead. Without a frame there is
    // nothing to update, as when a parameter changes before the editor is opened.
    void setParameter(int32 index, float) override {
        if (!frame) return;
        const float v = effect->getParameter(index);
        if (index == kGain || index == kFrequency) knobs[index]->setValue(v);
        if (index == kSwitch) toggle->setValue(v);
        // Turns the value into the nearest menu entry: 0.5 gives 0.5 * 2 + 0.5 = 1.5, floored to
        // entry 1, "two".
        if (index == kMode) menu->setValue(std::floor(v * (kModeCount - 1) + 0.5f));
    }

    void valueChanged(CDrawContext*, CControl* control) override {
        const int tag = control->getTag();
        // The inverse of the menu line in setParameter: entry 1 of three becomes 1 / 2 = 0.5.
        if (control == menu)
            setParameterAutomated(tag, control->getValue() / (kModeCount - 1));
        else if (tag >= 0 && tag < kParamCount)
            setParameterAutomated(tag, control->getValue());
    }

private:
    CValueKnob* knobs[2] = {};
    CTextToggle* toggle = nullptr;
    CTextButton* button = nullptr;
    COptionMenu* menu = nullptr;
};

float plain(float v, const core::ParamContext&) { return v; }
void noText(float, const core::ParamContext&, char* text) { text[0] = 0; }

const core::ParamTable& kitTestTable() {
    // Rows follow the order of Param, since getParameterDefault indexes them by it. The defaults
    // are repeated in the core's constructor and in the knobs' setDefaultValue calls, so change
    // them together.
    static const core::ParamInfo rows[kParamCount] = {
        {"gain", kNames[kGain], core::Unit::decibels, 0.5f, 0, true, true, plain, plain, noText, noText, nullptr, 0},
        {"frequency", kNames[kFrequency], core::Unit::hertz, 0.25f, 0, true, true, plain, plain, noText, noText, nullptr, 0},
        {"switch", kNames[kSwitch], core::Unit::none, 0.0f, 1, true, true, plain, plain, noText, noText, nullptr, 0},
        {"mode", kNames[kMode], core::Unit::index, 0.0f, 2, true, true, plain, plain, noText, noText, nullptr, 0},
    };
    static const core::ParamTable table{rows, kParamCount};
    return table;
}

class KitTestCore : public core::PluginCore {
public:
    KitTestCore() {
        values[kGain] = 0.5f;
        values[kFrequency] = 0.25f;
        // The editor keeps a plain pointer back to this core, which owns it through setEditor. A
        // failed allocation leaves a null editor, which setParameter tests for.
        setEditor(std::unique_ptr<core::Editor>(new (std::nothrow) KitTestEditor(this)));
    }

    const core::PluginFacts& facts() const override {
        static const core::PluginFacts facts{"KitTest", "Morvane", 0, ('K' << 24) | ('t' << 16) | ('T' << 8) | 's',
                                             "urn:morvane:kit-test", false, 2, 2, 0, false, false, false};
        return facts;
    }
    const core::ParamTable& parameterTable() const override { return kitTestTable(); }
    core::ParamContext parameterContext() const override { return {}; }
    void setParameter(int32 index, float value) override {
        if (index < 0 || index >= kParamCount) return;
        values[index] = value;
        // The cast relies on the constructor installing no other kind of editor.
        if (auto* e = static_cast<KitTestEditor*>(editor())) e->setParameter(index, value);
    }
    float getParameter(int32 index) override { return index >= 0 && index < kParamCount ? values[index].load() : 0.0f; }
    float getParameterReal(int32 index) override { return getParameter(index); }
    float getParameterDefault(int32 index) override { return index >= 0 && index < kParamCount ? kitTestTable()[index].defaultValue : 0.0f; }
    void parameterLabel(int32 index, char* text) override {
        copyText(text, index == kGain ? "dB" : index == kFrequency ? "Hz" : "");
    }
    void parameterDisplay(int32 index, char* text) override {
        char buffer[32] = "";
        const float v = getParameter(index);
        // Gain runs linearly from -12 to 12, so 0.5 shows "0.00". Frequency runs exponentially
        // from 20 to 20000, so 0.25 shows "112". The mode is rounded as in the editor, so text and
        // menu agree.
        if (index == kGain) std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v * 24.0f - 12.0f));
        if (index == kFrequency) std::snprintf(buffer, sizeof buffer, "%.0f", 20.0 * std::pow(1000.0, static_cast<double>(v)));
        if (index == kSwitch) std::snprintf(buffer, sizeof buffer, "%s", v >= 0.5f ? "on" : "off");
        if (index == kMode) std::snprintf(buffer, sizeof buffer, "%s", kModes[static_cast<int>(v * (kModeCount - 1) + 0.5f)]);
        copyText(text, buffer);
    }
    void setSampleRate(float) override {}
    void setBlockSize(int32) override {}
    void activate() override {}
    void deactivate() override {}
    void process(const core::ProcessBlock& block) override {
        for (int c = 0; c < 2; ++c)
            for (int32 i = 0; i < block.frames; ++i) block.output.channels[c][i] = block.main.channels[c][i];
    }
    int32 saveState(void**, bool) override { return 0; }
    int32 loadState(const void*, int32, bool) override { return 0; }

private:
    // Automation may arrive on the audio thread while the editor reads the values.
    std::atomic<float> values[kParamCount] = {};
};

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    std::unique_ptr<KitTestCore> core(new (std::nothrow) KitTestCore());
    if (!core) return nullptr;
    // If this allocation fails, the unique_ptr still frees the core on return.
    return new (std::nothrow) CoreEffect(audioMaster, std::move(core));
}
