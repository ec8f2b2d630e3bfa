#include "runtime/jre_not_found.h"

#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include "base/messages.h"
#include "base/system_code_page.h"
#include "resources/resource_ids.h"
#include "runtime/system_runtime_search.h"
#include "settings/profile_reader.h"
#include "settings/settings_location.h"
#include "settings/start_settings.h"
#include "ui/win32/dialog_frame.h"
#include "ui/win32/hyperlink.h"

namespace {

struct JreNotFoundDialog {
    JvmType jvmType;
    const std::string& message;
    std::string runtimeFolder;
    std::string vmLibraryPath;
    Hyperlink link;
    std::string browseHint;  // the hint line as the dialog template has it
};

std::string windowTextOf(HWND control) {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(control)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(control, &text[0], static_cast<int>(text.size()))));
    return text;
}

void browse(HWND dialog, JreNotFoundDialog& d) {
    std::string title = loadString(IDS_BROWSE_FOR_JRE);
    BROWSEINFOA info{};
    info.hwndOwner = dialog;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    // The resizable browser needs OLE on the calling thread.
    HRESULT ole = OleInitialize(nullptr);
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    char path[MAX_PATH] = "";
    if (chosen) {
        if (!SHGetPathFromIDListA(chosen, path)) path[0] = '\0';
        CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(ole)) OleUninitialize();
    if (!chosen) return;

    SetDlgItemTextA(dialog, IDC_JRE_PATH, path);
    RuntimeChoice choice = chooseRuntimeFolder(systemCodePage(), systemFileProbe(), path, d.jvmType);
    d.runtimeFolder = std::move(choice.folder);
    d.vmLibraryPath = std::move(choice.vmLibraryPath);
    EnableWindow(GetDlgItem(dialog, IDOK), !d.vmLibraryPath.empty());
    // The hint line says why OK stays disabled, in the same place and size,
    // and comes back once a folder is acceptable.
    UINT reason = choice.refusal == RuntimeRefusal::OtherArchitecture ? IDS_BROWSED_OTHER_ARCHITECTURE
                  : choice.refusal == RuntimeRefusal::NoServerVm      ? IDS_BROWSED_NO_SERVER_VM
                  : choice.refusal == RuntimeRefusal::NoVmLibrary     ? IDS_BROWSED_NO_VM
                                                                      : 0;
    SetDlgItemTextA(dialog, IDC_BROWSE_HINT, reason ? loadString(reason).c_str() : d.browseHint.c_str());
}

INT_PTR CALLBACK jreNotFoundProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* d = reinterpret_cast<JreNotFoundDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        d = reinterpret_cast<JreNotFoundDialog*>(lParam);
        // The address is a string of its own, so that a branded launcher can
        // send its users to a page of the packager's choice; without one the
        // template's own address stays.
        const std::string address = loadString(IDS_DOWNLOAD_ADDRESS);
        if (!address.empty()) SetDlgItemTextA(dialog, IDC_DOWNLOAD_LINK, address.c_str());
        d->link.attach(GetDlgItem(dialog, IDC_DOWNLOAD_LINK));
        SetDlgItemTextA(dialog, IDC_JRE_MESSAGE, d->message.c_str());
        d->browseHint = windowTextOf(GetDlgItem(dialog, IDC_BROWSE_HINT));
        SendMessageA(GetDlgItem(dialog, IDC_ERROR_ICON), STM_SETICON,
                     reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_ERROR)), 0);
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        centreDialog(dialog, false);
        return TRUE;
    }
    if (message != WM_COMMAND || !d) return FALSE;
    switch (LOWORD(wParam)) {
        case IDOK:
            // Only a folder with a VM library can be confirmed, however OK was pressed.
            if (!d->vmLibraryPath.empty()) EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDC_BROWSE:
            browse(dialog, *d);
            return TRUE;
        default:
            return FALSE;
    }
}

// The message and the download address, on one line.
__attribute__((noinline)) void printMissingRuntime(const std::string& message) {
    std::string line = message;
    line += '\n';
    line += loadString(IDS_DOWNLOAD_ADDRESS);
    writeStandardErrorLine(line);
}

}  // namespace

bool askUserForRuntime(const StartSettings& settings, const std::string& message, std::string& vmLibraryPath) {
    vmLibraryPath.clear();
    // Started from a script or a remote shell, no one may be there to
    // answer: the console launcher says what is missing and where to get it.
    if (settings.console) {
        printMissingRuntime(message);
        return false;
    }
    JreNotFoundDialog dialog{settings.runtime.jvmType, message, {}, {}, {}, {}};
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_JRE_NOT_FOUND), GetActiveWindow(),
                                     jreNotFoundProc, reinterpret_cast<LPARAM>(&dialog));
    // The user may have mended a settings file meanwhile.
    settingsFileWritten();
    if (result != IDOK) return false;
    vmLibraryPath = dialog.vmLibraryPath;
    storeConfirmedRuntimeFolder(settings, dialog.runtimeFolder);
    return true;
}
