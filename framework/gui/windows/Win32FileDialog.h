#pragma once
// File dialogs on Windows: the shell's common item dialogs (IFileOpenDialog,
// IFileSaveDialog), shown modally over the host's window on the UI thread. They never
// change the process's current folder, which belongs to the host. Paths are UTF-8.

#include <cstdint>
#include <string>
#include <vector>

namespace lumigui {

struct Win32DialogType {
    std::string description;
    std::string extension; // without the dot
};

struct Win32DialogRequest {
    bool save = false;
    bool multiple = false;
    std::string title;
    std::vector<Win32DialogType> types; // the preselected type first
    std::string defaultSaveName;
    std::string initialDirectory;
};

// Shows the dialog over `owner` (an HWND, or null) and returns once it is closed: the
// chosen paths, none when it was cancelled or could not be shown.
// The FOS_* options the dialog is given on top of its own: never the current folder,
// only file-system paths, existing files to open, a question before overwriting.
uint32_t win32DialogOptions(const Win32DialogRequest& request);

std::vector<std::string> runWin32FileDialog(const Win32DialogRequest& request, void* owner);

std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const wchar_t* text);

} // namespace lumigui
