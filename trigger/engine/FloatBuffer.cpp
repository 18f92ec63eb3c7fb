#include "trigger/engine/FloatBuffer.h"

#include <new>
#include <utility>

FloatBuffer::FloatBuffer(std::int32_t initialCapacity) { reserve(initialCapacity); }

bool FloatBuffer::reserve(std::int32_t n) {
    if (n <= size) return true;
    // A failed allocation keeps the old array, so that whoever uses it can still rely on its size.
    // Zeroed, so that a pass reading what no earlier pass wrote reads numbers, never indeterminate bits.
    std::unique_ptr<float[]> grown(new (std::nothrow) float[static_cast<std::size_t>(n)]());
    if (!grown) return false;
    array = std::move(grown);
    size = n;
    return true;
}
