// The velocity zones that loading samples one after another gives. Each sample added to the end of
// a set makes room for itself by shrinking the zones above it, so that n samples share the velocity
// range equally. Hosts that hand over a whole set at once (plughost's --sample) use it too, so that
// a set made there plays as the same files loaded in the editor.
#pragma once

// Split i (0 to n - 2, between sample i and i + 1) once the set has grown to n samples, from the
// value it had before; the splits from n - 1 on keep theirs.
inline float splitAfterAdding(float before, int i, int n) {
    if (i == n - 2) return 1.0f / static_cast<float>(n);
    return 1.0f - (1.0f - before) * static_cast<float>(n - 1) / static_cast<float>(n);
}
