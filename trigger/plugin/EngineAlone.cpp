// Linked with the engine and the libraries below it alone: if the engine needed the editor or a
// plug-in format, this would not link. Run, it processes one block without an editor.
#include "trigger/engine/TriggerEffect.h"

int main() {
    TriggerEffect effect;
    effect.setSampleRate(44100.0f);
    effect.setBlockSize(64);
    effect.activate();
    float in[64] = {}, left[64], right[64];
    float* inputs[2] = {in, in};
    float* outputs[2] = {left, right};
    core::ProcessBlock block;
    block.frames = 64;
    block.main = {inputs, 2};
    block.output = {outputs, 2};
    effect.process(block);
    return effect.editor() == nullptr ? 0 : 1;
}
