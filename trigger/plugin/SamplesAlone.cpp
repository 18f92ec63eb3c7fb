// Linked with the sample set and the libraries below it alone: if the sample set needed the engine,
// this would not link.
#include "trigger/samples/FileSelection.h"
#include "trigger/samples/SampleSlot.h"

int main(int argc, char** argv) {
    SampleSlot slot;
    char neighbour[kMaxSamplePath + 1] = {};
    if (argc > 1) findNeighbourFile(argv[1], neighbour, true);
    return argc > 1 && slot.loadFile(argv[1]) == 0.0 ? 1 : 0;
}
