#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

#include "base/trace.h"

namespace {

// Callers trace between a failing call and their report of its error, so a
// line must leave the thread's last error as it was, also when its write
// fails with an error of its own. The trace here is a pipe: the sink opens
// it and reads its head, but its append access is no write access on a
// pipe, so every line is refused; and no file is left behind although the
// sink keeps its handle until the process ends.
TEST(TraceSink, KeepsTheCallersLastErrorWhenAWriteFails) {
    std::string name = "\\\\.\\pipe\\kesto-trace-sink-" + std::to_string(GetCurrentProcessId());
    HANDLE reader =
        CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << "cannot create " << name << ": " << GetLastError();
    // The sink reads the head of a trace as it opens the pipe: written from
    // another thread once it is connected.
    const std::string head = "      0 ms  thread 1      start: the test\r\n";
    bool headWritten = false;
    std::thread writer([&] {
        DWORD written = 0;
        bool connected = ConnectNamedPipe(reader, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
        headWritten = connected && WriteFile(reader, head.data(), static_cast<DWORD>(head.size()), &written, nullptr) &&
                      written == head.size();
    });
    ASSERT_TRUE(SetEnvironmentVariableA("KESTO_TRACE", name.c_str()));
    openTrace();
    SetEnvironmentVariableA("KESTO_TRACE", nullptr);
    // Lets the writer end also when openTrace gave up before it connected.
    if (!tracing()) CloseHandle(CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    writer.join();
    ASSERT_TRUE(headWritten);
    ASSERT_TRUE(tracing()) << "no trace opened at " << name;

    const DWORD callersError = 0x2A5A;
    SetLastError(callersError);
    trace("test", "a line that the pipe refuses");
    EXPECT_EQ(GetLastError(), callersError);
    DWORD available = 1;
    EXPECT_TRUE(PeekNamedPipe(reader, nullptr, 0, nullptr, &available, nullptr) && available == 0)
        << "the pipe took the lines: no write failed";
    setTraceSink(nullptr);
    CloseHandle(reader);
}

}  // namespace
