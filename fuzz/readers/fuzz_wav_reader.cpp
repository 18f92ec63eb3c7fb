/*
 * Runs readWav on the fuzzer's bytes; the lambda fills in its extra string argument.
 */
#include "fuzz/readers/ReaderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzReader(data, size, [](SampleFile& file, int32& frames, float*& left, float*& right) {
        return readWav(file, "fuzz", frames, left, right);
    });
}
