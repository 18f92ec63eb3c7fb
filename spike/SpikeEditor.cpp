#include "spike/SpikeEditor.h"

SpikeEditor::SpikeEditor(AudioEffect* effect) : AEffEditor(effect) {
    rect.top = 0;
    rect.left = 0;
    rect.bottom = 150;
    rect.right = 490;
}

bool SpikeEditor::getRect(ERect** out) {
    *out = &rect;
    return true;
}

bool SpikeEditor::open(void* ptr) {
    AEffEditor::open(ptr);
    return true;
}

void SpikeEditor::close() { AEffEditor::close(); }

void SpikeEditor::setParameter(int32, float) {}

void SpikeEditor::refreshControls() {}
