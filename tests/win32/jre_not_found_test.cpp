// The "JRE Not Found" dialog driven from a second thread of the process that
// shows it: the folder browser's selection message carries a pointer, so it
// only works inside the process.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <functional>
#include <vector>
#include <thread>

#include "settings/start_settings.h"
#include "runtime/jre_not_found.h"
#include "settings/settings_location.h"
#include "support/process.h"
#include "support/ui_automation.h"

namespace {

const char kMessage[] = "No runtime here, please install one:";

struct OwnedSearch {
    HWND owner;
    const char* className;
    bool visible;
    HWND found;
};

BOOL CALLBACK findOwned(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<OwnedSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (pid == GetCurrentProcessId() && lstrcmpiA(cls, search->className) == 0 &&
        GetWindow(window, GW_OWNER) == search->owner && (!search->visible || IsWindowVisible(window))) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A top-level window of this process of that class and owner, waited for.
HWND waitForOwned(HWND owner, const char* className, bool visible = true, DWORD ms = 10000) {
    for (DWORD waited = 0; waited < ms; waited += 20) {
        OwnedSearch search{owner, className, visible, nullptr};
        EnumWindows(findOwned, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(20);
    }
    return nullptr;
}

class JreNotFoundDialog : public testing::Test {
protected:
    void SetUp() override {
        appData = folder.makeFolder("appdata");
        SetEnvironmentVariableA("APPDATA", appData.c_str());
        settings.productName = "Dialog Test";
        settings.productCode = "JNF";
        settings.appData = appData;
        char module[MAX_PATH];
        DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
        ASSERT_TRUE(length > 0 && length < MAX_PATH);
        settings.modulePath.assign(module, length);
        ASSERT_TRUE(settingsFilePathFrom(CodePage::singleByte(), settings.modulePath, settings.settingsPath));
        usable = folder.makeFolder("jre");
        folder.write("jre\\bin\\client\\jvm.dll", "client VM\r\n");
        empty = folder.makeFolder("empty");
    }

    // Runs the dialog on this thread while `drive` works it from another;
    // answers what askUserForRuntime answered.
    bool run(const std::function<void(HWND)>& drive) {
        std::atomic<bool> driven{false};
        std::thread driver([&] {
            HWND dialog = waitForOwned(nullptr, "#32770");
            if (!dialog) {
                ADD_FAILURE() << "the dialog did not appear";
            } else {
                drive(dialog);
                if (IsWindow(dialog)) pressButton(dialog, IDCANCEL);
            }
            driven = true;
        });
        bool confirmed = askUserForRuntime(settings, kMessage, vmLibraryPath);
        driver.join();
        EXPECT_TRUE(driven);
        return confirmed;
    }

    // Browse..., then the folder browser selects `path` and confirms it.
    void browseTo(HWND dialog, const std::string& path) {
        // The browser fills its tree while it opens and may miss an early
        // selection: select until the tree shows the folder selected, and
        // open the browser again when it does not.
        for (int round = 0; round < 3; ++round) {
            pressButton(dialog, 202);
            HWND browser = waitForOwned(dialog, "#32770");
            ASSERT_NE(browser, nullptr) << "no folder browser";
            browserTitle = FindWindowExA(browser, nullptr, "Static", "Browse for JRE folder") != nullptr;
            browserResizable = (GetWindowLongA(browser, GWL_STYLE) & WS_THICKFRAME) != 0;
            browserButtons = visibleButtons(browser);
            bool selected = selectInBrowser(browser, path);
            SendMessageA(browser, WM_COMMAND, MAKEWPARAM(selected ? IDOK : IDCANCEL, BN_CLICKED), 0);
            for (int waited = 0; IsWindow(browser) && waited < 5000; waited += 20) Sleep(20);
            ASSERT_FALSE(IsWindow(browser)) << "the folder browser stayed open";
            // Answered once the dialog's thread is back in its message loop,
            // that is, when it has taken the folder.
            SendMessageA(dialog, WM_NULL, 0, 0);
            if (selected) return;
        }
        ADD_FAILURE() << "the browser did not select " << path;
    }

    // The ids of the browser's visible push buttons: OK and Cancel only,
    // no button for making new folders.
    static std::vector<int> visibleButtons(HWND browser) {
        std::vector<int> ids;
        for (HWND child = FindWindowExA(browser, nullptr, "Button", nullptr); child;
             child = FindWindowExA(browser, child, "Button", nullptr))
            if (IsWindowVisible(child)) ids.push_back(GetDlgCtrlID(child));
        return ids;
    }

    static bool selectInBrowser(HWND browser, const std::string& path) {
        std::string leaf = path.substr(path.rfind('\\') + 1);
        HWND tree = FindWindowExA(browser, nullptr, WC_TREEVIEWA, nullptr);
        for (int attempt = 0; tree && attempt < 20; ++attempt) {
            SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
            char text[MAX_PATH] = "";
            TVITEMA item{};
            item.mask = TVIF_TEXT;
            item.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
            item.pszText = text;
            item.cchTextMax = sizeof text;
            if (item.hItem && SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) && leaf == text)
                return true;
            Sleep(100);
        }
        return false;
    }

    std::string storedJrePath() {
        char value[MAX_PATH] = "";
        GetPrivateProfileStringA("Java Runtime Environment", "JRE Path", "<none>", value, sizeof value,
                                 userSettingsFilePath(settings, false, settings.appData).c_str());
        return value;
    }

    TempFolder folder;
    StartSettings settings;
    std::string appData, usable, empty, vmLibraryPath;
    bool browserTitle = false;
    bool browserResizable = false;
    std::vector<int> browserButtons;
};

// Unusable, usable, unusable again, then usable and OK: OK follows the
// folder shown, and the confirmed folder is taken and stored.
TEST_F(JreNotFoundDialog, OkFollowsTheChosenFolderAndConfirmsItsVmLibrary) {
    std::vector<std::pair<std::string, bool>> seen;  // path shown, OK enabled
    std::vector<std::string> hints;                  // the line above the folder field
    bool initiallyEnabled = true;
    std::string shownMessage;
    RECT hintBefore{}, hintAfter{};
    bool confirmed = run([&](HWND dialog) {
        initiallyEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK));
        shownMessage = windowText(GetDlgItem(dialog, 203));
        GetWindowRect(GetDlgItem(dialog, 206), &hintBefore);
        for (const std::string& path : {empty, usable, empty, usable}) {
            browseTo(dialog, path);
            seen.emplace_back(windowText(GetDlgItem(dialog, 201)), IsWindowEnabled(GetDlgItem(dialog, IDOK)) != 0);
            hints.push_back(windowText(GetDlgItem(dialog, 206)));
            if (hints.size() == 1) GetWindowRect(GetDlgItem(dialog, 206), &hintAfter);
        }
        pressButton(dialog, IDOK);
        for (int waited = 0; IsWindow(dialog) && waited < 5000; waited += 20) Sleep(20);
    });
    EXPECT_FALSE(initiallyEnabled);
    EXPECT_EQ(shownMessage, kMessage);
    EXPECT_TRUE(browserTitle) << "the browser's title is not string 214";
    EXPECT_TRUE(browserResizable);
    EXPECT_EQ(browserButtons, (std::vector<int>{IDOK, IDCANCEL}));
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {empty, false}, {usable, true}, {empty, false}, {usable, true}}));
    // Why OK stays disabled, in the hint's own place, and the hint again once a folder fits.
    const std::string hint = "If you have a JRE installed you can browse for it below:";
    const std::string noVm = "That folder holds no Java VM (no jvm.dll).";
    EXPECT_EQ(hints, (std::vector<std::string>{noVm, hint, noVm, hint}));
    EXPECT_TRUE(EqualRect(&hintBefore, &hintAfter)) << "the hint line moved or changed its size";
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(vmLibraryPath, usable + "\\bin\\client\\jvm.dll");
    EXPECT_EQ(storedJrePath(), usable + "\\");
}

// A runtime with only a client VM cannot be confirmed under "JVM Type=server".
TEST_F(JreNotFoundDialog, AClientOnlyRuntimeIsRefusedForAServerJvm) {
    settings.runtime.jvmType = JvmType::Server;
    bool enabled = true;
    std::string reason;
    bool confirmed = run([&](HWND dialog) {
        browseTo(dialog, usable);
        enabled = IsWindowEnabled(GetDlgItem(dialog, IDOK));
        reason = windowText(GetDlgItem(dialog, 206));
        // OK pressed anyway does not end the dialog.
        pressButton(dialog, IDOK);
        Sleep(200);
        EXPECT_TRUE(IsWindow(dialog));
    });
    EXPECT_FALSE(enabled);
    EXPECT_EQ(reason, "That folder holds no server VM (bin\\server).");
    EXPECT_FALSE(confirmed);
    EXPECT_TRUE(vmLibraryPath.empty());
    EXPECT_EQ(storedJrePath(), "<none>");
}

// The download address: shown by control 205, in its tooltip.
TEST_F(JreNotFoundDialog, TheHyperlinkShowsItsAddressAndHasItAsTooltip) {
    std::string link, tip;
    run([&](HWND dialog) {
        HWND control = GetDlgItem(dialog, 205);
        link = windowText(control);
        HWND tooltip = waitForOwned(dialog, TOOLTIPS_CLASSA, false, 2000);
        ASSERT_NE(tooltip, nullptr);
        // A plain static text lets the mouse through to the dialog; the
        // link takes it, for its cursor, its tooltip and its click.
        POINT centre{2, 2};
        ClientToScreen(control, &centre);
        EXPECT_EQ(SendMessageA(control, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)), HTCLIENT);
        char text[256] = "";
        TOOLINFOA tool{};
        tool.cbSize = TTTOOLINFOA_V2_SIZE;
        tool.lpszText = text;
        if (SendMessageA(tooltip, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&tool))) tip = text;
        EXPECT_EQ(tool.uId, reinterpret_cast<UINT_PTR>(control));
    });
    EXPECT_EQ(link, "https://www.java.com/download/");
    EXPECT_EQ(tip, link);
}

}  // namespace
