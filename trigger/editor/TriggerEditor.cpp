#include "trigger/editor/TriggerEditor.h"

TriggerEditor::TriggerEditor(AudioEffect* effect) : AEffEditor(effect) {
    rect.top = 0;
    rect.left = 0;
    rect.bottom = 200;
    rect.right = 600;
}

bool TriggerEditor::getRect(ERect** out) {
    *out = &rect;
    return true;
}

bool TriggerEditor::open(void* ptr) {
    AEffEditor::open(ptr);
    return true;
}

void TriggerEditor::close() { AEffEditor::close(); }

void TriggerEditor::setParameter(int32, float) {}

void TriggerEditor::refreshControls() {}
