// A real application that asks for a restart once: the end of its main is
// a listed exit code (0), and the new process's code is the launcher's.
#include <gtest/gtest.h>

#include "real_vm_app.h"

namespace {

TEST(RealVmRestart, ListedEndStartsTheApplicationOnceMore) {
    RealVmApp app;
    app.settings("realvm.Restart", "Restart On Exit Code=0\r\n");
    const std::string log = app.folder.file("runs.txt");
    RunResult run = app.run("run \"" + log + "\" a \"b c\"");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 5u);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(readFile(log), "first a b c\nlater a b c\n");
}

}  // namespace
