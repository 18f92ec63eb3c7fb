// Prickel's editor. Reports a 490 x 150 window to the host; the plug-in passes every parameter change
// and every change that touches many controls on to it.
#pragma once

#include "host/AudioEffect.h"

class SpikeEditor : public AEffEditor {
public:
    explicit SpikeEditor(AudioEffect* effect);

    bool getRect(ERect** rect) override;
    bool open(void* ptr) override;
    void close() override;

    virtual void setParameter(int32 index, float value);
    virtual void refreshControls();

private:
    ERect rect;
};
