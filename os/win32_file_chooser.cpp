// win32_file_chooser.cpp - os_open_file_chooser on Windows: the common item
// dialog (IFileOpenDialog), many files at once. The dialog is modal to the
// window and runs its own message loop; its choice is posted to the window
// and arrives after it as an OS_EVENT_DROP_FILES, as a drop would.
#include "os/win32_layer.h"

#include <objbase.h>
#include <shobjidl.h>
#include <string.h>

static u8 dialog_open = 0;  // Show is running: a second request waits for it

// The chosen items' file system paths, in UTF-8 with '/', into list. An
// item with no such path (a library, a phone) or no exact UTF-8 form is left out.
static void collect_paths(IShellItemArray* items, OsPathList* list) {
    DWORD count = 0;
    if (FAILED(items->GetCount(&count))) return;
    for (DWORD i = 0; i < count; i++) {
        IShellItem* item = nullptr;
        if (FAILED(items->GetItemAt(i, &item)) || !item) continue;
        wchar_t* wide = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &wide)) && wide) {
            Str utf8 = win32_wide_to_utf8(wide, (i32)wcslen(wide), 1);
            if (utf8.data) {
                char* p = (char*)utf8.data;
                for (i64 k = 0; k < utf8.len; k++)
                    if (p[k] == '\\') p[k] = '/';
                os_path_list_add(list, utf8);
                os_free(p);
            }
            CoTaskMemFree(wide);
        }
        item->Release();
    }
}

u8 os_open_file_chooser(OsWindow* window, Str title) {
    if (dialog_open) return OS_CHOOSER_BUSY;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                (void**)&dialog)) ||
        !dialog) {
        if (SUCCEEDED(com)) CoUninitialize();
        return OS_CHOOSER_NONE;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_ALLOWMULTISELECT | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST);
    if (wchar_t* wide = win32_utf8_to_wide(title, 0, nullptr)) {
        dialog->SetTitle(wide);
        os_free(wide);
    }
    HWND owner = window ? (HWND)window->handle : nullptr;
    dialog_open = 1;
    const HRESULT shown = dialog->Show(owner);
    dialog_open = 0;
    OsPathList list = {nullptr, 0, 0, 0};
    IShellItemArray* items = nullptr;
    if (SUCCEEDED(shown) && SUCCEEDED(dialog->GetResults(&items)) && items) {
        collect_paths(items, &list);
        items->Release();
    }
    dialog->Release();
    if (SUCCEEDED(com)) CoUninitialize();
    // After the dialog, in the window's own turn: the list is the message's to free.
    if (list.paths && list.count > 0 && owner &&
        PostMessageW(owner, WIN32_MESSAGE_CHOSEN_FILES, (WPARAM)list.count, (LPARAM)list.paths))
        return OS_CHOOSER_OPENED;
    os_path_list_free(&list);
    // A failure other than a cancel means the dialog could not be shown at all.
    return SUCCEEDED(shown) || shown == HRESULT_FROM_WIN32(ERROR_CANCELLED) ? OS_CHOOSER_OPENED : OS_CHOOSER_NONE;
}
