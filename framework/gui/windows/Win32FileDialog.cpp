/*
 * Shows the shell's open or save dialog and returns the chosen paths as UTF-8. runWin32FileDialog
 * enters COM for the call and creates the dialog class that matches request.save. configure then
 * applies options, title, filters, save name and folder. Show blocks until the dialog closes, and
 * results reads either the one chosen item or, for a multi-select open, the item array. Every COM
 * object sits in a ComPtr, so each early return releases it.
 */
#include "Win32FileDialog.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace lumigui {

// Measures first with a null buffer, then converts into a string of exactly that size; with an
// explicit length the count holds no terminating NUL, so nothing is trimmed.
std::wstring wideFromUtf8(const std::string& text) {
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

std::string utf8FromWide(const wchar_t* text) {
    if (!text || !*text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // Passing -1 makes the count include the NUL, so an empty result measures 1 and is answered as
    // empty here.
    if (size <= 1)
        return {};
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back(); // the terminating NUL
    return out;
}

uint32_t win32DialogOptions(const Win32DialogRequest& r) {
    uint32_t options = FOS_NOCHANGEDIR | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
    if (r.save)
        options |= FOS_OVERWRITEPROMPT;
    else
        options |= FOS_FILEMUSTEXIST;
    if (!r.save && r.multiple)
        options |= FOS_ALLOWMULTISELECT;
    return options;
}

namespace {

// Releases a COM pointer at the end of its scope.
template <class T> struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p)
            p->Release();
    }
    T* operator->() const { return p; }
    T** out() { return &p; }
    // out and outVoid hand the slot to a creating call, which fills p; each is used here only on a
    // ComPtr that is still empty.
    void** outVoid() { return reinterpret_cast<void**>(&p); }
};

// COM for the dialog's time on this thread. A host that chose the multithreaded model
// keeps it; the dialog then runs in it as well as it can.
class ComScope {
  public:
    ComScope()
        : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        if (SUCCEEDED(result))
            CoUninitialize();
    }
    // RPC_E_CHANGED_MODE means COM already runs on this thread in another model: the dialog may go
    // ahead, and because result is a failure the destructor leaves the host's COM initialized.
    bool usable() const { return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE; }

  private:
    HRESULT result;
};

std::string pathOf(IShellItem* item) {
    wchar_t* path = nullptr;
    // The name is allocated by COM and freed after conversion; an item with no file-system path
    // fails here and gives an empty string.
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path)
        return {};
    std::string out = utf8FromWide(path);
    CoTaskMemFree(path);
    return out;
}

bool configure(IFileDialog* dialog, const Win32DialogRequest& r) {
    FILEOPENDIALOGOPTIONS options = 0;
    // The dialog's own options are read first, so the added bits keep its defaults.
    if (FAILED(dialog->GetOptions(&options)) ||
        FAILED(dialog->SetOptions(options | win32DialogOptions(r))))
        return false;
    if (!r.title.empty())
        dialog->SetTitle(wideFromUtf8(r.title).c_str());

    // The filter strings must live until the dialog has copied them.
    std::vector<std::wstring> names;
    std::vector<std::wstring> patterns;
    for (const Win32DialogType& t : r.types) {
        names.push_back(wideFromUtf8(t.description));
        patterns.push_back(L"*." + wideFromUtf8(t.extension));
    }
    std::vector<COMDLG_FILTERSPEC> specs;
    // The specs hold raw pointers into names and patterns, so neither vector may change after this
    // loop; a type with extension wav gives the pattern *.wav.
    for (size_t i = 0; i < names.size(); ++i)
        specs.push_back({names[i].c_str(), patterns[i].c_str()});
    if (!specs.empty()) {
        dialog->SetFileTypes(UINT(specs.size()), specs.data());
        dialog->SetFileTypeIndex(1); // one-based: the preselected type
        // A save name typed without an extension gets the chosen type's.
        dialog->SetDefaultExtension(wideFromUtf8(r.types.front().extension).c_str());
    }
    if (r.save && !r.defaultSaveName.empty())
        dialog->SetFileName(wideFromUtf8(r.defaultSaveName).c_str());
    if (!r.initialDirectory.empty()) {
        ComPtr<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(wideFromUtf8(r.initialDirectory).c_str(), nullptr,
                                                  IID_IShellItem, folder.outVoid())))
            dialog->SetFolder(folder.p);
    }
    return true;
}

std::vector<std::string> results(IFileDialog* dialog, bool save, bool multiple) {
    std::vector<std::string> paths;
    if (!save && multiple) {
        ComPtr<IShellItemArray> items;
        // The cast holds because multiple is honoured only for open, so the object was created as
        // a FileOpenDialog.
        if (FAILED(static_cast<IFileOpenDialog*>(dialog)->GetResults(items.out())))
            return paths;
        DWORD count = 0;
        items->GetCount(&count);
        // Items with no file-system path are skipped, so fewer paths than selected items can come
        // back.
        for (DWORD i = 0; i < count; ++i) {
            ComPtr<IShellItem> item;
            if (SUCCEEDED(items->GetItemAt(i, item.out())))
                if (std::string path = pathOf(item.p); !path.empty())
                    paths.push_back(std::move(path));
        }
        return paths;
    }
    ComPtr<IShellItem> item;
    if (SUCCEEDED(dialog->GetResult(item.out())))
        if (std::string path = pathOf(item.p); !path.empty())
            paths.push_back(std::move(path));
    return paths;
}

} // namespace

std::vector<std::string> runWin32FileDialog(const Win32DialogRequest& request, void* owner) {
    ComScope com;
    if (!com.usable())
        return {};
    ComPtr<IFileDialog> dialog;
    const CLSID& kind = request.save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog;
    const IID& face = request.save ? IID_IFileSaveDialog : IID_IFileOpenDialog;
    if (FAILED(CoCreateInstance(kind, nullptr, CLSCTX_INPROC_SERVER, face, dialog.outVoid())))
        return {};
    if (!configure(dialog.p, request))
        return {};
    // Cancelling answers HRESULT_FROM_WIN32(ERROR_CANCELLED); any failure gives no file.
    if (FAILED(dialog->Show(static_cast<HWND>(owner))))
        return {};
    return results(dialog.p, request.save, request.multiple);
}

} // namespace lumigui
