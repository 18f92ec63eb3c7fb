// Linked with the engine and the libraries below it alone: if the engine needed the editor, this
// would not link. Run, it processes one block without an editor.
#include "trigger/engine/TriggerEffect.h"

int main() {
    TriggerEffect effect(nullptr);
    effect.setSampleRate(44100.0f);
    effect.setBlockSize(64);
    effect.resume();
    float in[64] = {}, left[64], right[64];
    float* inputs[2] = {in, in};
    float* outputs[2] = {left, right};
    effect.processReplacing(inputs, outputs, 64);
    return effect.getEditor() == nullptr ? 0 : 1;
}
