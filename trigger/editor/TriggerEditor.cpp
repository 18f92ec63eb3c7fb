#include "trigger/editor/TriggerEditor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "TriggerArtwork.h"
#include "controls/CTextButton.h"
#include "controls/CValueKnob.h"
#include "kit/CBitmap.h"
#include "kit/CFrame.h"
#include "kit/CSplashScreen.h"
#include "trigger/editor/CMeterFader.h"
#include "trigger/editor/CModeMenu.h"
#include "trigger/editor/CSlotSelector.h"
#include "trigger/editor/CTextDisplay.h"
#include "trigger/editor/CTextKnob.h"
#include "trigger/editor/CTrackSlider.h"
#include "trigger/editor/CZoneMeter.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/TriggerEffect.h"
#include "trigger/samples/FileSelection.h"

namespace {

enum Artwork { kBackgroundBitmap = 10001, kKnobBitmap = 10002, kTrackBitmap = 10003, kAboutBitmap = 10004 };

constexpr float kNothingNew = -0.1f;
constexpr int kKnobRange = 100;
constexpr int kSliderRange = 121;

const char* const kPlayModeEntries[] = {"gate", "one shot", "loop"};
const char* const kMultiModeEntries[] = {"dynamic", "sequence", "random", "stack", "dynastack", "manual"};
// "Lookahead" in whole milliseconds from the editor; a host may set any value between them.
const char* const kLookaheadEntries[] = {"off",  "1 ms", "2 ms", "3 ms", "4 ms", "5 ms",
                                         "6 ms", "7 ms", "8 ms", "9 ms", "10 ms"};

// The order in which refreshControls sets the plain parameter controls.
const int kRefreshOrder[] = {5, 0, 1, 9, 6, 10, 15, 16, 21, 17, 2, 3, 4, 20, 7, 8, 13, 12, 14, 22, 23, 25};

}  // namespace

static_assert(TriggerEditor::kParameterCount <= 32, "a bit per parameter in pendingParams");

const float* TriggerEditor::Waves::getDisplayedOverview(int channel) const {
    if (channel == 0) {
        TriggerEffect* effect = editor->plugin();
        channels = effect ? effect->copyDisplayedOverviews(copies[0], copies[1]) : 0;
        return channels > 0 ? copies[0] : nullptr;
    }
    return channel == 1 && channels == 2 ? copies[1] : nullptr;
}

float TriggerEditor::Waves::getDisplayedGain() const {
    TriggerEffect* effect = editor->plugin();
    return effect ? effect->getDisplayedGain() : 1.0f;
}

TriggerEditor::TriggerEditor(TriggerEffect* effect) : AEffGUIEditor(effect) {
    CBitmap::registerResources(TriggerArtwork, TriggerArtwork_count);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = 200;
    rect.right = 600;
}

TriggerEditor::~TriggerEditor() {
    cancelLearning();
    deleteFrame();
    clearControls();
}

TriggerEffect* TriggerEditor::plugin() const { return static_cast<TriggerEffect*>(effect); }

void TriggerEditor::clearControls() {
    for (CControl*& control : byTag) control = nullptr;
    filterListen = nullptr;
    playMode = multiMode = nullptr;
    crossfadeKnob = panoramaKnob = nullptr;
    triggerFader = nullptr;
    zoneMeter = nullptr;
    waveDisplay = nullptr;
    loadButton = removeButton = nextButton = prevButton = nullptr;
    pathDisplay = nullptr;
    slotSelector = nullptr;
    aboutPanel = nullptr;
    detectorToggle = nullptr;
    learnToggle = nullptr;
    learnStatus = nullptr;
    matchKnob = nullptr;
}

CValueKnob* TriggerEditor::addKnob(int x, int y, int tag, CBitmap* face) {
    CValueKnob* knob = new (std::nothrow) CValueKnob(CRect(x, y, x + 37, y + 39), this, tag, kKnobRange, face,
                                                     CPoint(0, 0), plugin());
    if (!knob) return nullptr;
    knob->setDefaultValue(plugin() ? plugin()->getParameterDefault(tag) : 0.5f);
    if (!frame->addView(knob)) return nullptr;
    byTag[tag] = knob;
    return knob;
}

CTrackSlider* TriggerEditor::addSlider(const CRect& area, int tag, CBitmap* track) {
    CTrackSlider* slider = new (std::nothrow) CTrackSlider(area, this, tag, kSliderRange, track, CPoint(0, 0), plugin());
    if (!slider) return nullptr;
    slider->setDefaultValue(plugin() ? plugin()->getParameterDefault(tag) : 0.5f);
    if (!frame->addView(slider)) return nullptr;
    byTag[tag] = slider;
    return slider;
}

// Adds a view and returns it, or null when it could not be made or added.
template <typename View>
static View* added(CFrame* frame, View* view) {
    return view && frame->addView(view) ? view : nullptr;
}

bool TriggerEditor::open(void* ptr) {
    AEffGUIEditor::open(ptr);
    deleteFrame();
    clearControls();

    const BitmapReference background = loadBitmap(kBackgroundBitmap);
    const bool haveBackground = background && background->isLoaded();
    // The frame is 100 pixels wider than the window the host is told of; that strip is unused.
    const int width = haveBackground ? background->getWidth() : rect.right;
    const int height = haveBackground ? background->getHeight() : rect.bottom;
    frame = new (std::nothrow) CFrame(CRect(0, 0, width + 100, height), ptr, this);
    if (!frame || !frame->isOpen()) {
        deleteFrame();
        return false;
    }
    if (haveBackground) frame->setBackground(background.get());

    // Held here until the controls that show them have taken references of their own.
    const BitmapReference knobFaceHeld = loadBitmap(kKnobBitmap);
    const BitmapReference trackHeld = loadBitmap(kTrackBitmap);
    const BitmapReference aboutHeld = loadBitmap(kAboutBitmap);
    CBitmap* const knobFace = knobFaceHeld.get();
    CBitmap* const track = trackHeld.get();
    CBitmap* const about = aboutHeld.get();

    filterListen = added(frame, new (std::nothrow) CTextToggle(CRect(12, 179, 82, 193), this, kFilterListen, "check filter"));
    byTag[kFilterListen] = filterListen;
    playMode = added(frame, new (std::nothrow) CModeMenu(CRect(98, 179, 150, 193), this, kPlayMode, kPlayModeEntries, 3));
    byTag[kPlayMode] = playMode;
    multiMode = added(frame, new (std::nothrow) CModeMenu(CRect(487, 80, 547, 95), this, kMultiMode, kMultiModeEntries, 6));
    byTag[kMultiMode] = multiMode;
    // The crossfade knob, added later at x 545, covers the menu's last two columns.
    if (multiMode) multiMode->setTextWidth(545 - 487);
    // The placement: the look-ahead under the sample knobs, the retrigger beside the dry level.
    CModeMenu* lookahead =
        added(frame, new (std::nothrow) CModeMenu(CRect(411, 179, 458, 193), this, kLookahead, kLookaheadEntries, 11));
    // The panel's right border runs through the rectangle's last columns (457 and 458).
    if (lookahead) lookahead->setPaintedWidth(457 - 411);
    byTag[kLookahead] = lookahead;
    addSlider(CRect(9, 35, 28, 178), kLowCutFreq, track);
    addSlider(CRect(29, 35, 48, 178), kHighCutFreq, track);
    addKnob(49, 32, kPeakFreq, knobFace);
    addKnob(49, 82, kPeakGain, knobFace);
    addKnob(49, 132, kPeakQ, knobFace);
    addKnob(97, 32, kPreTriggerGain, knobFace);
    addKnob(97, 81, kHoldTime, knobFace);
    addKnob(97, 132, kTriggerSmooth, knobFace);
    addKnob(485, 20, kLevelMod, knobFace);
    addKnob(520, 20, kFilterMod, knobFace);
    addKnob(555, 20, kPitchMod, knobFace);
    crossfadeKnob = addKnob(545, 70, kCrossfade, knobFace);
    addKnob(485, 120, kRetrigger, knobFace);
    addKnob(520, 120, kDryLevel, knobFace);
    addKnob(555, 120, kWetLevel, knobFace);
    addKnob(418, 32, kSampleLevel, knobFace);
    addKnob(418, 82, kSamplePitch, knobFace);
    panoramaKnob = addKnob(418, 132, kSamplePanorama, knobFace);

    triggerFader = new (std::nothrow) CMeterFader(CRect(135, 33, 150, 162), this, kTriggerLevel);
    if (triggerFader) {
        triggerFader->setDecay(0.04f);
        triggerFader->setHold(7);
    }
    triggerFader = added(frame, triggerFader);
    byTag[kTriggerLevel] = triggerFader;
    // Its tag is never consulted: the editor knows it by identity.
    zoneMeter = new (std::nothrow) CZoneMeter(CRect(466, 30, 481, 159), this, 0);
    if (zoneMeter) {
        zoneMeter->setDecay(0.04f);
        zoneMeter->setHold(7);
    }
    zoneMeter = added(frame, zoneMeter);
    waveDisplay = added(frame, new (std::nothrow) CWaveDisplay(CRect(180, 30, 415, 160), &waves));
    loadButton = added(frame, new (std::nothrow) CTextButton(CRect(180, 179, 235, 193), this, kButtonTag, "load smp"));
    removeButton = added(frame, new (std::nothrow) CTextButton(CRect(240, 179, 315, 193), this, kButtonTag, "remove smp"));
    nextButton = added(frame, new (std::nothrow) CTextButton(CRect(375, 179, 405, 193), this, kButtonTag, "next"));
    prevButton = added(frame, new (std::nothrow) CTextButton(CRect(340, 179, 370, 193), this, kButtonTag, "prev"));
    pathDisplay = added(frame, new (std::nothrow) CTextDisplay(CRect(205, 9, 450, 20)));
    slotSelector = added(frame, new (std::nothrow) CSlotSelector(CRect(160, 35, 175, 171), this, kSampleSelect));
    if (slotSelector) slotSelector->cellCount = 5;
    byTag[kSampleSelect] = slotSelector;
    aboutPanel = added(frame, new (std::nothrow) CSplashScreen(CRect(470, 162, 598, 182), this, kButtonTag, about,
                                                               CRect(375, 25, 575, 175)));
    // In the gap between "remove smp" and "prev".
    detectorToggle = added(frame, new (std::nothrow) CTextToggle(CRect(316, 179, 339, 193), this, kButtonTag, "det"));
    if (detectorToggle) detectorToggle->setValue(detectorViewOn ? 1.0f : 0.0f);
    // The fingerprint, in the strip between the waveform view and its buttons: "learn", what the
    // learning has come to, and "Match" as its value, where a knob's face has no room.
    learnToggle = added(frame, new (std::nothrow) CTextToggle(CRect(232, 163, 266, 177), this, kButtonTag, "learn"));
    learnStatus = added(frame, new (std::nothrow) CTextDisplay(CRect(269, 164, 340, 176)));
    if (learnStatus) learnStatus->setHoriAlign(0);
    matchKnob = new (std::nothrow) CTextKnob(CRect(370, 163, 408, 177), this, kMatch, kKnobRange, plugin());
    if (matchKnob) matchKnob->setDefaultValue(plugin() ? plugin()->getParameterDefault(kMatch) : 0.0f);
    matchKnob = added(frame, matchKnob);
    byTag[kMatch] = matchKnob;

    // Whatever was noted while the window was closed is covered by showing everything.
    refreshPending.store(false, std::memory_order_relaxed);
    pendingParams.store(0, std::memory_order_relaxed);
    showAll();
    return true;
}

void TriggerEditor::close() {
    // Nothing shows a learning any more: it is given up, and the model stays as it was.
    cancelLearning();
    AEffGUIEditor::close();
    clearControls();
}

void TriggerEditor::setParameter(int32 index, float) {
    if (index >= 0 && index < kParameterCount)
        pendingParams.fetch_or(std::uint32_t{1} << index, std::memory_order_release);
    postUpdate();
}

void TriggerEditor::refreshControls() {
    refreshPending.store(true, std::memory_order_release);
    postUpdate();
}

void TriggerEditor::applyPendingValues() {
    if (!frame) return;
    // Taken before the values are read, so that a change made meanwhile is noted again, not lost.
    const bool all = refreshPending.exchange(false, std::memory_order_acquire);
    std::uint32_t changed = pendingParams.exchange(0, std::memory_order_acquire);
    if (all) {
        showAll();
        return;
    }
    for (int index = 0; changed; ++index, changed >>= 1)
        if (changed & 1u) showParameter(index);
}

void TriggerEditor::showParameter(int index) {
    TriggerEffect* effect = plugin();
    if (!frame || !effect || index < 0 || index >= kParameterCount) return;
    // The plug-in's own value, not the one passed: the plug-in may have adjusted it.
    if (CControl* control = byTag[index]) {
        control->setValue(effect->getParameter(index));
        control->setDirty(true);
    }
    if (index == kSampleLevel && waveDisplay) waveDisplay->setDirty(true);
    if (index == kMultiMode) {
        const int mode = static_cast<int>(effect->getParameterReal(kMultiMode));
        // Only "dynamic" and "dynastack" choose by velocity zone, with their crossfade.
        const bool zoned = mode == 0 || mode == 4;
        if (zoneMeter) {
            zoneMeter->hideMarkers = !zoned;
            zoneMeter->setDirty(true);
        }
        if (crossfadeKnob) {
            crossfadeKnob->inactive = !zoned;
            crossfadeKnob->setDirty(true);
        }
    }
}

void TriggerEditor::showAll() {
    TriggerEffect* effect = plugin();
    if (!effect) return;
    for (int tag : kRefreshOrder)
        if (CControl* control = byTag[tag]) {
            control->setValue(effect->getParameter(tag));
            control->setDirty(true);
        }
    showParameter(kMultiMode);
    if (crossfadeKnob) {
        crossfadeKnob->setValue(effect->getParameter(kCrossfade));
        crossfadeKnob->setDirty(true);
    }
    const int count = effect->getSampleCount();
    if (slotSelector && zoneMeter) {
        slotSelector->setValue(effect->getParameter(kSampleSelect));
        const int cells = count + 1;
        slotSelector->cellCount = static_cast<std::int16_t>(cells > 9 ? 9 : cells);
        slotSelector->setDirty(true);
    }
    if (pathDisplay) {
        char path[256];
        effect->getCurrentSamplePath(path);
        path[sizeof path - 1] = 0;
        const std::size_t length = std::strlen(path);
        if (length > static_cast<std::size_t>(kShownPathLength)) {
            std::memcpy(pathDisplay->text, path + length - kShownPathLength, kShownPathLength + 1);
            pathDisplay->text[0] = '.';
            pathDisplay->text[1] = '.';
        } else {
            std::memcpy(pathDisplay->text, path, length + 1);
        }
        pathDisplay->setDirty(true);
    }
    if (waveDisplay) waveDisplay->setDirty(true);
    if (zoneMeter) {
        zoneMeter->splitCount = count > 0 ? (count - 1 > CZoneMeter::kMaxSplits ? CZoneMeter::kMaxSplits : count - 1) : 0;
        for (int i = 0; i < CZoneMeter::kMaxSplits; ++i) zoneMeter->splits[i] = effect->getVelocitySplit(i);
        zoneMeter->setDirty(true);
    }
    for (CTextButton* button : {loadButton, removeButton, nextButton, prevButton})
        if (button) button->setDirty(true);
    if (panoramaKnob) {
        panoramaKnob->inactive = !effect->secondOutputConnected.load(std::memory_order_relaxed);
        panoramaKnob->setDirty(true);
    }
    if (!learning) showLearnStatus(effect->strokeModel().learned() ? "learned" : "");
}

void TriggerEditor::idle() {
    applyPendingValues();
    AEffGUIEditor::idle();
    TriggerEffect* effect = plugin();
    if (!effect || !frame) return;
    effect->announcePendingLatency();
    // Read and reset in one step, so that a level the processing raises in between is not lost.
    const float detector = effect->detectorLevel.exchange(kNothingNew);
    if (triggerFader) {
        if (detector != kNothingNew) triggerFader->setLevel(detector);
        triggerFader->setDirty(true);  // the peak falls back at every idle
    }
    const float hit = effect->hitLevel.exchange(kNothingNew);
    if (zoneMeter) {
        if (hit != kNothingNew) zoneMeter->setLevel(hit);
        zoneMeter->crossfade = effect->getParameter(kCrossfade);
        zoneMeter->setDirty(true);
    }
    if (waveDisplay) {
        if (waveDisplay->pendingPath[0]) {
            char path[CWaveDisplay::kPendingPathSize];
            std::memcpy(path, waveDisplay->pendingPath, sizeof path);
            path[sizeof path - 1] = 0;
            waveDisplay->pendingPath[0] = 0;
            loadPath(path);
        }
        if (waveDisplay && effect->getDisplayedOverview(0))
            effect->auditionLevel.store(waveDisplay->getAuditionLevel(), std::memory_order_relaxed);
    }
    updateDetectorView();
    updateLearning();
}

void TriggerEditor::updateDetectorView() {
    TriggerEffect* effect = plugin();
    if (!effect || !waveDisplay) return;
    std::uint32_t words[CWaveDisplay::kTraceColumns];
    waveDisplay->addDetectorColumns(words, effect->detectorHistory.read(words, CWaveDisplay::kTraceColumns));
    const float value = effect->getParameter(kTriggerLevel);
    // As the detection takes it: a level of 0 is the lowest it uses.
    const float level = value > 0.0f ? value : 0.01f;
    if (level != waveDisplay->triggerLevel) {
        waveDisplay->triggerLevel = level;
        waveDisplay->setDirty(true);
    }
    waveDisplay->showDetector(detectorViewOn || effect->getParameter(kFilterListen) >= 0.5f);
}

void TriggerEditor::valueChanged(CDrawContext*, CControl* control) {
    TriggerEffect* effect = plugin();
    if (!control) return;
    if (control == learnToggle) {
        if (control->getValue() >= 0.5f)
            beginLearning();
        else if (learning)
            finishLearning();
        control->setDirty(true);
        return;
    }
    if (control == detectorToggle) {
        detectorViewOn = control->getValue() >= 0.5f;
        updateDetectorView();
        control->setDirty(true);
        return;
    }
    if (control == loadButton) {
        if (control->getValue() > 0.0f && effect && waveDisplay)
            chooseSampleFile("Load AIFF or WAV Sample", waveDisplay->pendingPath);
        wait(200);
        control->setValue(0.0f);
        control->setDirty(true);
        return;
    }
    if (control == removeButton) {
        if (control->getValue() != 0.0f && effect) effect->removeSelectedSample();
    } else if (control == nextButton || control == prevButton) {
        if (control->getValue() != 0.0f) stepSample(control == nextButton);
    } else if (control == zoneMeter) {
        const int index = zoneMeter->dragIndex;
        if (effect && index >= 0 && index < CZoneMeter::kMaxSplits) effect->setVelocitySplit(index, zoneMeter->splits[index]);
    } else if (effect && (control == playMode || control == multiMode)) {
        const int entries = static_cast<CModeMenu*>(control)->getEntryCount();
        setParameterAutomated(control->getTag(), control->getValue() / static_cast<float>(entries - 1));
    } else if (effect && control->getTag() >= 0 && control->getTag() < kParameterCount) {
        setParameterAutomated(control->getTag(), control->getValue());
    }
    // The plug-in's answer (an adjusted value, a mode's markers, a changed sample set) shows at
    // once and only once: no later idle puts it back over a newer value the user gives meanwhile.
    applyPendingValues();
    // Drawn at the next turn of the idle, which also shows it: mouse loops run one at once.
    if (frame && frame->isChild(control)) control->setDirty(true);
}

void TriggerEditor::stepSample(bool forward) {
    TriggerEffect* effect = plugin();
    if (!effect) return;
    char start[256];
    effect->getCurrentSamplePath(start);
    start[sizeof start - 1] = 0;
    char working[256];
    std::memcpy(working, start, sizeof working);
    // Files that do not load are skipped; the walk ends once it has come round to where it started,
    // that is when every file of the folder was tried. The bound covers a folder that keeps changing.
    for (int tries = 0; tries < 100000; ++tries) {
        findNeighbourFile(working, working, forward);
        if (!working[0]) return;
        if (loadPath(working)) return;
        if (std::strcmp(working, start) == 0) return;
    }
}

bool TriggerEditor::loadPath(const char* path) {
    TriggerEffect* effect = plugin();
    if (!effect || !path) return false;
    // A path the plug-in cannot keep whole is refused before anything changes.
    if (std::strlen(path) > kMaxSamplePath) return false;
    effect->setCurrentSamplePath(path);
    const bool loaded = effect->loadSample(path, -1);
    if (waveDisplay) waveDisplay->setDirty(true);
    // Also after a failed load, which changed the path shown.
    refreshPending.store(true, std::memory_order_relaxed);
    applyPendingValues();
    return loaded;
}

void TriggerEditor::showLearnStatus(const char* text) {
    if (!learnStatus || std::strcmp(learnStatus->text, text) == 0) return;
    std::snprintf(learnStatus->text, sizeof learnStatus->text, "%s", text);
    learnStatus->setDirty(true);
}

void TriggerEditor::beginLearning() {
    TriggerEffect* effect = plugin();
    if (!effect) return;
    // The strokes are those the hit finder marks, and it runs only with one of these on.
    if (effect->getParameter(kLookahead) <= 0.0f && effect->getParameter(kRetrigger) <= 0.0f) {
        showLearnStatus("needs lookahead");
        if (learnToggle) learnToggle->setValue(0.0f);
        return;
    }
    learner.clear();
    // What a learning before left behind is not of this one.
    effect->learnedStrokes.clear();
    effect->startLearning(kLearnSeconds);
    learning = true;
    updateLearning();
}

void TriggerEditor::takeLearnedStrokes() {
    TriggerEffect* effect = plugin();
    if (!effect) return;
    StrokeQueue::Stroke stroke;
    while (effect->learnedStrokes.pop(stroke)) learner.add(stroke.features, stroke.strength);
}

void TriggerEditor::updateLearning() {
    TriggerEffect* effect = plugin();
    if (!learning || !effect) return;
    // Read before the strokes are taken: once it reads 0, every stroke of the learning is in.
    const float left = effect->learningLeft();
    takeLearnedStrokes();
    if (!(left > 0.0f)) {
        finishLearning();
        return;
    }
    // An instance that gets no audio (suspended, or an editor apart from the audio) learns nothing.
    char text[64];
    const int seconds = static_cast<int>(std::ceil(left));
    if (effect->processing())
        std::snprintf(text, sizeof text, "%d s, %zu hits", seconds, learner.count());
    else
        std::snprintf(text, sizeof text, "%d s, no audio", seconds);
    showLearnStatus(text);
}

void TriggerEditor::finishLearning() {
    TriggerEffect* effect = plugin();
    learning = false;
    if (learnToggle) {
        learnToggle->setValue(0.0f);
        learnToggle->setDirty(true);
    }
    if (!effect) return;
    effect->stopLearning();
    takeLearnedStrokes();
    StrokeModel model;
    char text[64];
    if (learner.learn(model)) {
        effect->setStrokeModel(model);
        std::snprintf(text, sizeof text, "learned: %zu hits", learner.count());
    } else {
        std::snprintf(text, sizeof text, "too few hits: %zu", learner.count());
    }
    learner.clear();
    showLearnStatus(text);
}

void TriggerEditor::cancelLearning() {
    if (!learning) return;
    learning = false;
    if (TriggerEffect* effect = plugin()) effect->stopLearning();
    learner.clear();
}
