#include "vmhost/uncaught_exception.h"

#include <windows.h>

#include "resources/resource_ids.h"
#include "ui/win32/dialog_frame.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide API takes the UTF-16 text as it is");

namespace {

// Applied in this order whenever the dialog's size changes.
const ControlAnchor kAnchors[] = {
    {IDC_EXCEPTION_GROUP, Grows},
    {IDC_EXCEPTION_HEADING, GrowsWide},
    {IDC_EXCEPTION_WARNING, GrowsWide | MovesDown},
    {IDC_EXCEPTION_CHOICE, GrowsWide | MovesDown},
    {IDC_EXCEPTION_TRACE, Grows},
    {IDOK, MovesWithCorner},
    {IDCANCEL, MovesWithCorner},
};

struct ExceptionDialog {
    const std::u16string& text;
    ResizableDialog frame;
};

INT_PTR CALLBACK exceptionDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* d = reinterpret_cast<ExceptionDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        d = reinterpret_cast<ExceptionDialog*>(lParam);
        // The wide API: the trace keeps every character it has.
        SetDlgItemTextW(dialog, IDC_EXCEPTION_TRACE, reinterpret_cast<const wchar_t*>(d->text.c_str()));
        SendMessageA(GetDlgItem(dialog, IDC_EXCEPTION_TRACE), EM_SETREADONLY, TRUE, 0);
        SendMessageA(GetDlgItem(dialog, IDC_ERROR_ICON), STM_SETICON,
                     reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_ERROR)), 0);
        centreDialog(dialog, true);
        d->frame.attach(dialog, kAnchors, sizeof kAnchors / sizeof kAnchors[0]);
        return TRUE;
    }
    if (!d) return FALSE;
    if (d->frame.handle(message, wParam, lParam)) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

bool showUncaughtException(JNIEnv* env, jthrowable throwable) {
    std::u16string text = stackTraceText(env, throwable);
    if (text.empty()) return false;
    ExceptionDialog dialog{text, {}};
    // A Unicode dialog, so that its edit control holds the text as UTF-16.
    INT_PTR result = DialogBoxParamW(GetModuleHandleA(nullptr), MAKEINTRESOURCEW(IDD_EXCEPTION), GetActiveWindow(),
                                     exceptionDialogProc, reinterpret_cast<LPARAM>(&dialog));
    return result != IDOK;
}
