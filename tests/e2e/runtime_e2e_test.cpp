#include <gtest/gtest.h>

#include "support/process.h"
#include "support/registered_runtimes.h"
#include "support/ui_automation.h"

namespace {

// No configured folder, no private runtime and nothing registered: the
// start ends with -1 as after a cancelled "JRE Not Found" dialog, and no
// message box is shown on the way.
TEST(RuntimeSearchStart, NothingFoundEndsWithMinusOneWithoutAMessage) {
    RegisteredRuntimes none;
    TempFolder folder;
    std::string exe = folder.copy(buildFile("kesto.exe"), "run.exe");
    folder.write("run.ini", "[Java Runtime Environment]\r\nMain Class=a.B\r\n");
    // A per-user "JRE Path" left by another test must not be found.
    std::string appData = folder.makeFolder("appdata");

    ChildProcess child;
    ASSERT_TRUE(child.start(exe, "run", {{"APPDATA", appData}}));
    int dialogs = 0;
    bool ended = false;
    for (int waited = 0; !ended && waited < 15000; waited += 50) {
        dialogs = std::max(dialogs, countDialogs(child.id()));
        ended = child.wait(50);
    }
    EXPECT_TRUE(ended) << "the launcher did not end";
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(child.exitCode(), 0xFFFFFFFFu);
}

}  // namespace
