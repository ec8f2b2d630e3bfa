// Single instance on a real VM: later starts reach the running
// application's secondaryMain, void or int, or wait for it without one.
#include <gtest/gtest.h>

#include <memory>

#include "real_vm_app.h"
#include "support/text_lines.h"

namespace {

// The first instance of `mainClass`, its main running until "go" exists.
struct FirstInstance {
    explicit FirstInstance(const std::string& mainClass) {
        app.settings(mainClass, "Single Instance=yes\r\nError File=" + errFile + "\r\n");
        started = app.start(process, "run " + app.folder.file("go")) &&
                  app.awaitOutputLine("main " + app.folder.file("go"), process);
    }

    RealVmApp app;
    std::string errFile = app.folder.file("err.txt");
    ChildProcess process;
    bool started = false;
};

// Each later start hands over its own arguments and ends with the reply:
// 0 for the void form, what the int form returned (40 + arguments) for it.
// A start without arguments hands over one empty string.
TEST(RealVmSingleInstance, LaterStartsReachSecondaryMainAndEndWithItsReply) {
    struct Case {
        const char* mainClass;
        DWORD firstReply, secondReply, bareReply;
    };
    for (const Case& c : {Case{"realvm.SingleVoid", 0, 0, 0}, Case{"realvm.SingleInt", 42, 41, 41}}) {
        SCOPED_TRACE(c.mainClass);
        FirstInstance first(c.mainClass);
        ASSERT_TRUE(first.started) << first.app.output();
        EXPECT_EQ(first.app.run("run a \"b c\"").exitCode, c.firstReply);
        ASSERT_TRUE(first.app.awaitOutputLine("secondary a|b c", first.process)) << first.app.output();
        EXPECT_EQ(first.app.run("run last").exitCode, c.secondReply);
        ASSERT_TRUE(first.app.awaitOutputLine("secondary last", first.process)) << first.app.output();
        EXPECT_EQ(first.app.run("run").exitCode, c.bareReply);
        ASSERT_TRUE(first.app.awaitOutputLine("secondary ", first.process)) << first.app.output();
        EXPECT_FALSE(first.process.wait(0)) << "the first instance ended";
        first.app.release();
        ASSERT_TRUE(first.process.wait(kStartBound));
        EXPECT_EQ(first.process.exitCode(), 0u);
        // Only the first instance ran main.
        EXPECT_EQ(linesAfter(first.app.output(), "main ").size(), 1u) << first.app.output();
    }
}

// Without secondaryMain the later start waits for the first instance's end
// and takes its exit code; the first instance prints why.
TEST(RealVmSingleInstance, WithoutSecondaryMainTheLaterStartWaitsForTheFirstInstance) {
    FirstInstance first("realvm.SingleNone");
    ASSERT_TRUE(first.started) << first.app.output();
    ChildProcess later;
    ASSERT_TRUE(first.app.start(later, "run x"));
    if (onDefaultRuntime()) {
        // The shared VM crashes describing the NoSuchMethodError that its own
        // GetStaticMethodID raised (a main class without main ends the same
        // way): the first instance ends there with the access violation's
        // code, before its main could go on.
        ASSERT_TRUE(first.process.wait(kStartBound));
        ASSERT_TRUE(later.wait(kStartBound)) << "the later start did not end with the first instance";
        EXPECT_EQ(later.exitCode(), first.process.exitCode());
        return;
    }
    for (DWORD waited = 0; readFile(first.errFile).find("secondaryMain") == std::string::npos; waited += 50) {
        ASSERT_LT(waited, kStartBound) << "nothing printed about the missing method";
        ASSERT_FALSE(later.wait(50)) << "the later start ended with " << later.exitCode();
    }
    EXPECT_FALSE(later.wait(0));
    first.app.release();
    ASSERT_TRUE(first.process.wait(kStartBound));
    EXPECT_EQ(first.process.exitCode(), 5u);
    ASSERT_TRUE(later.wait(kStartBound)) << "the later start did not end with the first instance";
    EXPECT_EQ(later.exitCode(), 5u);
    EXPECT_TRUE(linesAfter(first.app.output(), "secondary ").empty());
}

}  // namespace
