/*
 * Writes output on Windows so that a regular target changes only at the last step. open asks
 * examine what the path names: a device is written through the handle examine already holds, while
 * a disk file or a new name gets a temporary file beside it. write sends bytes to whichever handle
 * is held, and commit flushes, closes and renames the temporary file. An empty temporary beside an
 * open handle marks the in-place case, and a failed write or commit ends in discard.
 */
#include <windows.h>

#include <algorithm>

#include "platform/OutputFile.h"

namespace platform {

namespace {

bool fail(std::string& error, const std::string& path, DWORD code) {
    char text[256] = {};
    // IGNORE_INSERTS is needed because no arguments are passed for a message's placeholders.
    // System texts end in a full stop and a line end, so "Access is denied.\r\n" is trimmed to
    // "Access is denied"; a code without a text becomes "error N".
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string reason(text, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
    if (reason.empty()) reason = "error " + std::to_string(code);
    error = "cannot write " + path + ": " + reason;
    return false;
}

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// What is at path now: true with in-place set for a device (NUL, CON, a pipe), true for a file on
// disk or nothing, false with the reason for anything that may not be written.
bool examine(const std::string& path, HANDLE& inPlace, std::string& error) {
    inPlace = INVALID_HANDLE_VALUE;
    if (isFolder(path)) return fail(error, path, ERROR_DIRECTORY);
    // OPEN_EXISTING neither creates nor truncates, so this only tests for write access. When the
    // result is handed back in inPlace, the caller must close it.
    HANDLE existing = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        // A missing folder passes here as well; creating the temporary file in it then fails and
        // gives the reason.
        const DWORD code = GetLastError();
        // A read-only file stays, as a plain write would have left it.
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? true : fail(error, path, code);
    }
    if (GetFileType(existing) != FILE_TYPE_DISK) {
        inPlace = existing;
        return true;
    }
    CloseHandle(existing);
    return true;
}

}  // namespace

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    HANDLE device;
    if (!examine(path, device, error)) return false;
    name = path;
    target = path;
    if (device != INVALID_HANDLE_VALUE) {
        handle = reinterpret_cast<std::intptr_t>(device);
        return true;
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string part =
            path + ".part-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        // CREATE_NEW refuses a name already in use, so a leftover file is never overwritten:
        // out.wav.part-PID-0 being taken leads to out.wav.part-PID-1, up to 99.
        HANDLE file = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
            return fail(error, path, code);
        }
        temporary = part;
        handle = reinterpret_cast<std::intptr_t>(file);
        return true;
    }
    return fail(error, path, ERROR_FILE_EXISTS);
}

bool OutputFile::write(const void* data, std::size_t size, std::string& error) {
    if (handle == -1) return fail(error, name, ERROR_INVALID_HANDLE);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        // WriteFile counts in a DWORD, so large buffers go out in pieces: 2.5 GiB as 1, 1 and 0.5
        // GiB.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
        if (!WriteFile(reinterpret_cast<HANDLE>(handle), bytes, wanted, &written, nullptr) || written == 0) {
            const DWORD code = written == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : GetLastError();
            // The error code is read first, since the calls in discard can replace it.
            discard();
            return fail(error, name, code);
        }
        bytes += written;
        size -= written;
    }
    return true;
}

bool OutputFile::commit(std::string& error) {
    if (handle == -1) return fail(error, name, ERROR_INVALID_HANDLE);
    HANDLE file = reinterpret_cast<HANDLE>(handle);
    // On the disk before it takes the name, so that a crash cannot leave the name on a cut file.
    if (!temporary.empty() && !FlushFileBuffers(file)) {
        const DWORD code = GetLastError();
        discard();
        return fail(error, name, code);
    }
    // Cleared before closing, so that discard cannot close the handle twice. The close must also
    // precede the rename, because the temporary file was opened without sharing.
    handle = -1;
    if (!CloseHandle(file)) {
        const DWORD code = GetLastError();
        discard();
        return fail(error, name, code);
    }
    if (!temporary.empty() &&
        !MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        discard();
        return fail(error, name, code);
    }
    temporary.clear();
    return true;
}

void OutputFile::discard() {
    if (handle != -1) CloseHandle(reinterpret_cast<HANDLE>(handle));
    handle = -1;
    if (!temporary.empty()) DeleteFileA(temporary.c_str());
    temporary.clear();
}

bool checkOutputPath(const std::string& path, std::string& error) {
    HANDLE device;
    if (!examine(path, device, error)) return false;
    if (device != INVALID_HANDLE_VALUE) {
        CloseHandle(device);
        return true;
    }
    // A real open is the test: it creates the temporary file, and the probe's destructor removes
    // it.
    OutputFile probe;
    return probe.open(path, error);
}

std::int64_t fileSizeLimit() { return -1; }

}  // namespace platform
