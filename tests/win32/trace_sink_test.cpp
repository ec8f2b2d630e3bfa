#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

#include "base/trace.h"

namespace {

// A trace that is a pipe is written, never read: the other end may hold a
// read for as long as it likes, and the start would wait with it. So the
// trace opens while the pipe's server writes nothing, its lines arrive at
// the server, and once the server has gone every write fails; callers trace
// between a failing call and their report of its error, so a line must
// leave the thread's last error as it was also then.
TEST(TraceSink, WritesAPipeWithoutReadingItAndKeepsTheCallersLastError) {
    std::string name = "\\\\.\\pipe\\kesto-trace-sink-" + std::to_string(GetCurrentProcessId());
    HANDLE server =
        CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << "cannot create " << name << ": " << GetLastError();
    ASSERT_TRUE(SetEnvironmentVariableA("KESTO_TRACE", name.c_str()));
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread opener([&] {
        openTrace();
        SetEvent(opened);
    });
    const bool returned = WaitForSingleObject(opened, 20000) == WAIT_OBJECT_0;
    if (!returned) {
        // It waits for the pipe's first bytes: give them, so the thread ends.
        const std::string head = "      0 ms  thread 1      start: the test\r\n";
        DWORD written = 0;
        WriteFile(server, head.data(), static_cast<DWORD>(head.size()), &written, nullptr);
    }
    opener.join();
    SetEnvironmentVariableA("KESTO_TRACE", nullptr);
    CloseHandle(opened);
    ASSERT_TRUE(returned) << "the trace waited for the pipe's server to write";
    ASSERT_TRUE(tracing()) << "no trace opened at " << name;

    trace("test", "a line for the pipe");
    char buffer[4096];
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(server, buffer, sizeof buffer, &read, nullptr));
    EXPECT_NE(std::string(buffer, read).find("a line for the pipe"), std::string::npos) << std::string(buffer, read);

    DisconnectNamedPipe(server);
    const DWORD callersError = 0x2A5A;
    SetLastError(callersError);
    trace("test", "a line that nobody takes");
    EXPECT_EQ(GetLastError(), callersError);
    setTraceSink(nullptr);
    CloseHandle(server);
}

}  // namespace
