// Why the sample readers refuse an audio file, in words a user can act on: what the file is (FLAC,
// MP3, Ogg, Wave64, A-law WAV, four channels, a header without samples, ...). The readers themselves
// only accept or refuse; this looks at the file's first bytes once they have refused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plughost {

struct AudioFileProblem {
    std::string reason;            // "it is a FLAC file", "it has 4 channels", ...; empty when none is found
    bool convertible = true;       // false where converting cannot help (no samples in it)
    bool tooManyChannels = false;  // sox can keep the first two
};

// head: the file's first bytes (all of them when headBytes == fileBytes). Every length in the file
// is checked against headBytes before it is used; what lies beyond the head is not guessed at.
AudioFileProblem audioFileProblem(const std::uint8_t* head, std::size_t headBytes, std::int64_t fileBytes);

// The same for a file on disk: its first 64 KiB are read.
AudioFileProblem audioFileProblem(const std::string& path);

}  // namespace plughost
