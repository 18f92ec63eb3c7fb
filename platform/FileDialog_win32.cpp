#include <windows.h>
#include <commdlg.h>

#include <cstring>

#include "platform/FileDialog.h"

namespace platform {

bool openFileDialog(const char* title, char* out, std::size_t room) {
    if (!out || room == 0) return false;
    out[0] = 0;
    char chosen[kMaxDialogPath + 1] = {};
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = "All files\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen;
    dialog.nMaxFile = kMaxDialogPath;
    dialog.lpstrInitialDir = nullptr;
    dialog.lpstrTitle = title;
    // The file itself need not exist: a name that does not fails later, when it is loaded.
    dialog.Flags = OFN_PATHMUSTEXIST;
    if (!GetOpenFileNameA(&dialog)) return false;
    const std::size_t length = std::strlen(chosen);
    if (length == 0 || length >= room) return false;
    std::memcpy(out, chosen, length + 1);
    return true;
}

}  // namespace platform
