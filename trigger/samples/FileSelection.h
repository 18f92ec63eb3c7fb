// How a sample's path is found: the open-file dialog, and stepping through the folder of a sample.
#pragma once

#include <cstddef>

// Paths the sample set handles hold at most this many characters; longer ones are refused, not cut,
// as a cut path would name another file.
constexpr std::size_t kMaxSamplePath = 255;

// Runs the open-file dialog (files of every type). out (at least kMaxSamplePath + 1 bytes) gets the
// chosen path, or the empty text on cancel; true when a file was chosen.
bool chooseSampleFile(const char* title, char* out);

// Writes into out (at least kMaxSamplePath + 1 bytes; may be path itself) the next (forward) or
// previous file of the folder of path in browsing order (BrowsingOrder.h), wrapping around;
// subfolders are never chosen. The empty text when the folder cannot be listed or path, byte for
// byte, is not one of its files.
void findNeighbourFile(const char* path, char* out, bool forward);
