// A scratch array of floats that grows when asked for more than it holds; its contents are not kept.
#pragma once

#include <cstdint>
#include <memory>

class FloatBuffer {
public:
    explicit FloatBuffer(std::int32_t initialCapacity = 2048);
    FloatBuffer(const FloatBuffer&) = delete;
    FloatBuffer& operator=(const FloatBuffer&) = delete;

    // Makes room for n floats; false when the memory could not be had, and the buffer is then as it
    // was.
    bool reserve(std::int32_t n);

    float* data() { return array.get(); }
    std::int32_t capacity() const { return size; }

private:
    std::unique_ptr<float[]> array;
    std::int32_t size = 0;
};
