// Drumlet2's editor. Reports a 600 x 200 window to the host.
#pragma once

#include "host/AudioEffect.h"

class TriggerEditor : public AEffEditor {
public:
    explicit TriggerEditor(AudioEffect* effect);

    bool getRect(ERect** rect) override;
    bool open(void* ptr) override;
    void close() override;

    // Called by the plug-in after every parameter change and after changes that touch many controls.
    virtual void setParameter(int32 index, float value);
    virtual void refreshControls();

private:
    ERect rect;
};
