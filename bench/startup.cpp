// Start-up time of the launcher against the floor, under Wine: the time from
// creating the process until it has ended, for an application whose main
// returns at once, so what differs is the work done around main.
//   - with the test VM: the launcher against the minimal launcher, and
//     against the minimal launcher running main on a thread of its own;
//   - with the real VM (Avian): the launcher against the minimal launcher
//     running main on a thread of its own, as the JDK's own launcher does,
//     and against Avian's own driver (avian.exe -cp app.jar Main; i386 only).
// All programs run interleaved, in a rotating order, median of each. The
// launcher and the minimal launchers also write their start marks
// (KESTO_START_MARKS), and the median of each phase is shown: what lies
// before the entry function (process creation, loading), the timed phases,
// the rest of the program's own work, and the end after the marks were
// written (writing them, the exit path, the process's end).
// Usage: startup [runs] [launcher.exe] [--baseline other.exe] [--no-marks]
//                [--test-vm-only | --real-vm-only]
//   runs: default 25; launcher: default the built one. --baseline runs a
//   second launcher (an older build) in the same rounds. --no-marks leaves
//   the marks off, for comparing with a launcher that has none.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "base/start_marks.h"
#include "support/process.h"

namespace {

// Columns of the breakdown, in milliseconds: the time before the entry
// function, each phase of the start marks, the rest of the marked span, and
// the end after the marks were written.
constexpr int kToEntry = 0, kFirstPhase = 1, kRest = kFirstPhase + kStartPhaseCount, kEnd = kRest + 1,
              kColumns = kEnd + 1;

const char* columnName(int column) {
    if (column == kToEntry) return "to entry";
    if (column == kRest) return "rest";
    if (column == kEnd) return "end";
    return startPhaseName(static_cast<StartPhase>(column - kFirstPhase));
}

struct Program {
    std::string label;
    std::string exe;
    std::string commandLine;
    std::vector<double> totals;
    std::vector<double> columns[kColumns];
};

// One run: its total, and its columns when it wrote marks. False on failure.
bool run(Program& program, const std::string& marksFile) {
    DeleteFileA(marksFile.c_str());
    ChildProcess child;
    const double start = now();
    if (!child.start(program.exe, program.commandLine)) return false;
    if (!child.wait(60000) || child.exitCode() != 0) return false;
    const double end = now();
    program.totals.push_back((end - start) * 1000.0);

    StartMarks marks;
    if (marksFile.empty() || !parseStartMarks(readFile(marksFile), marks)) return true;
    const double f = static_cast<double>(marks.frequency);
    const double entry = marks.entry / f, exit = marks.exit / f;
    double timed = 0;
    for (int phase = 0; phase < kStartPhaseCount; ++phase) {
        const double ms = marks.ticks[phase] / f * 1000.0;
        program.columns[kFirstPhase + phase].push_back(ms);
        timed += ms;
    }
    program.columns[kToEntry].push_back((entry - start) * 1000.0);
    program.columns[kRest].push_back((exit - entry) * 1000.0 - timed);
    program.columns[kEnd].push_back((end - exit) * 1000.0);
    return true;
}

void report(const char* title, const std::vector<Program>& programs) {
    std::printf("\n%s\n%-34s %8s %7s %7s\n", title, "program (ms)", "median", "min", "max");
    for (const Program& p : programs) {
        std::printf("%-34s %8.1f %7.1f %7.1f\n", p.label.c_str(), median(p.totals),
                    *std::min_element(p.totals.begin(), p.totals.end()),
                    *std::max_element(p.totals.begin(), p.totals.end()));
    }
    for (std::size_t i = 1; i < programs.size(); ++i) {
        std::printf("ratio %s / %s: %.3f\n", programs[0].label.c_str(), programs[i].label.c_str(),
                    median(programs[0].totals) / median(programs[i].totals));
    }
    // The breakdown, one row per column, one column per program that wrote
    // marks; a phase no program entered is left out.
    std::vector<const Program*> marked;
    for (const Program& p : programs) {
        if (!p.columns[kToEntry].empty()) marked.push_back(&p);
    }
    if (marked.empty()) return;
    std::printf("median per phase (ms) %13s", "");
    for (std::size_t i = 0; i < marked.size(); ++i) std::printf(" %10c", static_cast<char>('A' + i));
    std::printf("\n");
    for (int column = 0; column < kColumns; ++column) {
        bool entered = column < kFirstPhase || column >= kRest;
        for (const Program* p : marked) entered = entered || median(p->columns[column]) > 0;
        if (!entered) continue;
        std::printf("  %-32s", columnName(column));
        for (const Program* p : marked) std::printf(" %10.3f", median(p->columns[column]));
        std::printf("\n");
    }
    for (std::size_t i = 0; i < marked.size(); ++i)
        std::printf("  %c: %s\n", static_cast<char>('A' + i), marked[i]->label.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 25;
    std::string launcherExe = launcherFile(), baselineExe;
    bool marksOn = true, testVm = true, realVm = true;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--baseline") == 0 && i + 1 < argc)
            baselineExe = argv[++i];
        else if (std::strcmp(argv[i], "--no-marks") == 0)
            marksOn = false;
        else if (std::strcmp(argv[i], "--test-vm-only") == 0)
            realVm = false;
        else if (std::strcmp(argv[i], "--real-vm-only") == 0)
            testVm = false;
        else if (positional++ == 0)
            runs = std::max(1, std::atoi(argv[i]));
        else
            launcherExe = argv[i];
    }

    TempFolder folder;
    const std::string marksFile = marksOn ? folder.file("marks.txt") : std::string();
    // Inherited by every child, so no run builds an environment of its own.
    if (marksOn) SetEnvironmentVariableA("KESTO_START_MARKS", marksFile.c_str());
    const std::string minimal = buildFile("bench\\minimal_launcher.exe");

    // Each set in a folder of its own: the launcher (and the baseline, with
    // the same settings), the floor, the VM at jre\bin\client.
    auto launchers = [&](const std::string& dir, const std::string& ini, std::vector<Program>& programs) {
        folder.write(dir + "\\run.ini", ini);
        programs.push_back({"launcher", folder.copy(launcherExe, dir + "\\run.exe"), "run", {}, {}});
        if (!baselineExe.empty()) {
            folder.write(dir + "\\base.ini", ini);
            programs.push_back({"baseline launcher", folder.copy(baselineExe, dir + "\\base.exe"), "base", {}, {}});
        }
    };
    std::vector<Program> testPrograms, realPrograms;
    if (testVm) {
        folder.copy(buildFile("testvm\\jvm.dll"), "test\\jre\\bin\\client\\jvm.dll");
        folder.write("test\\jre\\bin\\java.dll", "the runtime's marker file\r\n");
        folder.write("test\\classes\\app\\Main.testclass", "# main returns at once\n");
        launchers("test",
                  "[Java Runtime Environment]\r\nMain Class=app.Main\r\n[Class Path]\r\nClass Path=" +
                      folder.file("test\\classes") + "\r\n",
                  testPrograms);
        testPrograms.push_back({"minimal launcher", folder.copy(minimal, "test\\minimal.exe"), "minimal", {}, {}});
        // The floor with the launcher's Java main thread: what a thread of
        // its own costs under Wine, apart from the launcher's own work.
        testPrograms.push_back(
            {"minimal launcher with a thread", folder.file("test\\minimal.exe"), "minimal --thread", {}, {}});
    }
    const std::string avian = windowsPath(KESTO_AVIAN_DIR);
    const std::string jar = buildFile("bench\\app.jar");
    if (realVm && (GetFileAttributesA((avian + "\\jvm.dll").c_str()) == INVALID_FILE_ATTRIBUTES ||
                   GetFileAttributesA(jar.c_str()) == INVALID_FILE_ATTRIBUTES)) {
        std::printf("no real VM: %s\\jvm.dll or %s is missing\n", avian.c_str(), jar.c_str());
        realVm = false;
    }
    if (realVm) {
        folder.copy(avian + "\\jvm.dll", "real\\jre\\bin\\client\\jvm.dll");
        folder.write("real\\jre\\bin\\java.dll", "the runtime's marker file\r\n");
        folder.copy(jar, "real\\app.jar");
        launchers("real", "[Java Runtime Environment]\r\nMain Class=Main\r\n[Class Path]\r\nClass Path=app.jar\r\n",
                  realPrograms);
        realPrograms.push_back({"minimal launcher with a thread",
                                folder.copy(minimal, "real\\minimal.exe"),
                                "minimal --thread app.jar Main",
                                {},
                                {}});
        if (GetFileAttributesA((avian + "\\avian.exe").c_str()) != INVALID_FILE_ATTRIBUTES) {
            realPrograms.push_back({"Avian's driver",
                                    folder.copy(avian + "\\avian.exe", "real\\avian.exe"),
                                    "avian -cp app.jar Main",
                                    {},
                                    {}});
        }
    }

    std::vector<Program*> all;
    for (Program& p : testPrograms) all.push_back(&p);
    for (Program& p : realPrograms) all.push_back(&p);
    if (all.empty()) return 1;
    // Warm the file cache and the Wine server for every program.
    for (int i = 0; i < 2; ++i) {
        for (Program* p : all) {
            if (!run(*p, marksFile)) {
                std::fprintf(stderr, "a warm-up run of %s failed\n", p->label.c_str());
                return 1;
            }
            p->totals.clear();
            for (std::vector<double>& column : p->columns) column.clear();
        }
    }
    for (int round = 0; round < runs; ++round) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            Program& p = *all[(i + round) % all.size()];
            if (!run(p, marksFile)) {
                std::fprintf(stderr, "run %d of %s failed\n", round, p.label.c_str());
                return 1;
            }
        }
    }
    std::printf("runs: %d each, interleaved%s\n", runs, marksOn ? "" : ", no start marks");
    if (testVm) report("test VM", testPrograms);
    if (realVm) report("real VM (Avian)", realPrograms);
    return 0;
}
