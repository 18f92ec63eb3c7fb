// The platform's open-file dialog, modal on the calling thread.
#pragma once

#include <cstddef>

namespace platform {

// Longest path the dialog hands back; a longer choice counts as no choice.
constexpr std::size_t kMaxDialogPath = 255;

// Shows the dialog with this title, listing files of every type. Writes the chosen full path into
// out (room bytes, at least 1) and returns true; on cancel, failure or a path that does not fit,
// writes the empty text and returns false.
bool openFileDialog(const char* title, char* out, std::size_t room);

}  // namespace platform
