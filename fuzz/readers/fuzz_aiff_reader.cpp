/*
 * Feeds the fuzzer's bytes to readAiff and checks what it delivers.
 */
#include "fuzz/readers/ReaderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzzReader(data, size, readAiff);
}
