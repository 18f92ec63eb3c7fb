// The host's transport as a core's block sees it.
#pragma once

namespace core {

struct Transport {
    bool valid = false;          // the host told us anything at all
    bool playing = false;
    bool tempoValid = false;
    double tempo = 120.0;        // quarter notes per minute
    bool positionValid = false;
    double songPosition = 0.0;   // in quarter notes, at the block's first sample
    double samplePosition = 0.0; // in samples, at the block's first sample
};

}  // namespace core
