// Readers of WAV and AIFF files into the channel arrays of a sample slot: frames + 4 floats each,
// element 0 and the last three zero, values scaled to -1..+1. Right is null for a mono file. The
// result is the file's sample rate, 0.0 when the file is refused; a refused file delivers nothing.
#pragma once

#include "core/Types.h"

class SampleFile;

double readWavFile(const char* path, int32& frameCount, float*& left, float*& right);
double readAiffFile(const char* path, int32& frameCount, float*& left, float*& right);

// The same on an opened file; path only names the file in the debug message.
double readWav(SampleFile& file, const char* path, int32& frameCount, float*& left, float*& right);
double readAiff(SampleFile& file, int32& frameCount, float*& left, float*& right);

// An 80-bit IEEE 754 extended number, big-endian as AIFF stores its sample rate.
double extendedToDouble(const unsigned char bytes[10]);
