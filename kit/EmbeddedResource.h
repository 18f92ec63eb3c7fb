// A file compiled into the library by embed_resources (cmake/EmbedResources.cmake).
#pragma once

#include <cstddef>

struct EmbeddedResource {
    const char* name;   // file name
    int id;             // number the file name starts with, -1 if none
    const unsigned char* data;
    std::size_t size;
};
