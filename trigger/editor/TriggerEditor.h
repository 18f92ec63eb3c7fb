// Drumlet2's editor: one fixed window (600 x 200 as the host sees it) with a control for every
// parameter, the waveform of the selected sample with its path, the detector and velocity meters,
// the buttons that load, remove and step through sample files, and the about panel. It is the
// listener of all its controls and passes every change on to the plug-in, which calls back with
// setParameter and refreshControls.
//
// Those calls come from whatever thread changed a parameter: the host's, or the audio thread for
// MIDI controllers. They only note what changed; the controls take the plug-in's values on the
// editor's own thread (idle, and after the editor's own changes), so no other thread touches a
// view that drawing reads or closing the window deletes.
#pragma once

#include <atomic>
#include <cstdint>

#include "kit/AEffGUIEditor.h"
#include "kit/CControl.h"
#include "trigger/editor/CWaveDisplay.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/engine/StrokeLearner.h"
#include "trigger/samples/SampleSlot.h"

class TriggerEffect;
class CValueKnob;
class CTextButton;
class CTextToggle;
class CMeterFader;
class CZoneMeter;
class CTrackSlider;
class CSlotSelector;
class CModeMenu;
class CTextDisplay;
class CTextKnob;
class CSplashScreen;

class TriggerEditor : public AEffGUIEditor, public CControlListener {
public:
    static constexpr int kButtonTag = 9999;
    static constexpr int kParameterCount = kTriggerParamCount;
    // Longest path display before it is cut to ".." and the end of the path.
    static constexpr int kShownPathLength = 50;

    explicit TriggerEditor(TriggerEffect* effect);
    ~TriggerEditor() override;

    bool open(void* ptr) override;
    void close() override;
    void idle() override;
    // Notes that the parameter changed; any thread.
    void setParameter(int32 index, float value) override;
    void valueChanged(CDrawContext* context, CControl* control) override;

    // Notes that every control takes the plug-in's values again (samples, program, chunk, resume);
    // any thread.
    virtual void refreshControls();
    // Loads a file into the selected slot; false when it does not load.
    virtual bool loadPath(const char* path);
    // "next" and "prev": the neighbouring file of the current sample's folder that loads.
    virtual void stepSample(bool forward);

    // The controls while the window is open, null while it is closed.
    CControl* getControl(int tag) const { return tag >= 0 && tag < kParameterCount ? byTag[tag] : nullptr; }
    CWaveDisplay* getWaveDisplay() const { return waveDisplay; }
    CZoneMeter* getZoneMeter() const { return zoneMeter; }
    CMeterFader* getTriggerFader() const { return triggerFader; }
    CSlotSelector* getSlotSelector() const { return slotSelector; }
    CValueKnob* getCrossfadeKnob() const { return crossfadeKnob; }
    CValueKnob* getPanoramaKnob() const { return panoramaKnob; }
    CTextDisplay* getPathDisplay() const { return pathDisplay; }
    CTextButton* getLoadButton() const { return loadButton; }
    CTextButton* getRemoveButton() const { return removeButton; }
    CTextButton* getNextButton() const { return nextButton; }
    CTextButton* getPrevButton() const { return prevButton; }
    CSplashScreen* getAboutPanel() const { return aboutPanel; }
    // Switches the waveform view to the detector over time; "check filter" shows it too.
    CTextToggle* getDetectorToggle() const { return detectorToggle; }
    // "learn": on, the strokes of the next kLearnSeconds of playback (or until it is pressed again)
    // teach the drum's fingerprint, which "Match" then holds each hit to; its status beside it.
    CTextToggle* getLearnToggle() const { return learnToggle; }
    CTextDisplay* getLearnStatus() const { return learnStatus; }
    static constexpr float kLearnSeconds = 8.0f;

private:
    // The plug-in's overviews as the waveform view reads them: copies taken when a drawing asks for
    // the left channel, since a program change on another thread may release the plug-in's arrays.
    class Waves : public WaveSource {
    public:
        explicit Waves(TriggerEditor* editor) : editor(editor) {}
        const float* getDisplayedOverview(int channel) const override;
        float getDisplayedGain() const override;

    private:
        TriggerEditor* editor;
        mutable float copies[2][kOverviewFloats] = {};
        mutable int channels = 0;
    };

    TriggerEffect* plugin() const;
    void clearControls();
    // On the editor's thread: what setParameter and refreshControls noted reaches the controls.
    void applyPendingValues();
    void showParameter(int index);
    void showAll();
    // At idle: the detector's new columns and the level reach the waveform view.
    void updateDetectorView();
    // "learn": the strokes the audio thread described go to the learner at each idle; at the end
    // it learns (here, never on the audio thread) and the plug-in takes the model.
    void beginLearning();
    void updateLearning();
    void finishLearning();
    void cancelLearning();
    void takeLearnedStrokes();
    void showLearnStatus(const char* text);
    CValueKnob* addKnob(int x, int y, int tag, CBitmap* face);
    CTrackSlider* addSlider(const CRect& rect, int tag, CBitmap* track);

    Waves waves{this};
    CControl* byTag[kParameterCount] = {};
    CTextToggle* filterListen = nullptr;
    CModeMenu* playMode = nullptr;
    CModeMenu* multiMode = nullptr;
    CValueKnob* crossfadeKnob = nullptr;
    CValueKnob* panoramaKnob = nullptr;
    CMeterFader* triggerFader = nullptr;
    CZoneMeter* zoneMeter = nullptr;
    CWaveDisplay* waveDisplay = nullptr;
    CTextButton* loadButton = nullptr;
    CTextButton* removeButton = nullptr;
    CTextButton* nextButton = nullptr;
    CTextButton* prevButton = nullptr;
    CTextDisplay* pathDisplay = nullptr;
    CSlotSelector* slotSelector = nullptr;
    CSplashScreen* aboutPanel = nullptr;
    CTextToggle* detectorToggle = nullptr;
    bool detectorViewOn = false;  // kept while the window is closed
    CTextToggle* learnToggle = nullptr;
    CTextDisplay* learnStatus = nullptr;
    CTextKnob* matchKnob = nullptr;
    StrokeLearner learner;
    bool learning = false;

    std::atomic<std::uint32_t> pendingParams{0};  // a bit per parameter index
    std::atomic<bool> refreshPending{false};
};
