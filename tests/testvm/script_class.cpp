// Script classes: a text file "a\b\C.testclass" on the class path stands for
// the class a/b/C, and its lines say what its main does.
#include "base/win32/glue_handles.h"
#include "recorder.h"
#include "text.h"
#include "vm.h"

#include <cstdlib>

namespace testvm {

struct Script {
    enum class Kind {
        PrintArgs,
        Print,
        ErrorPrint,
        Sleep,
        Thread,
        ThreadUntil,
        Throw,
        Exit,
        CtrlCHandler,
        Crash,
        ExitFirst,
        ExitLater,
        Window
    };
    struct Step {
        Kind kind;
        std::string text;  // print, eprint: ANSI text; throw: the class, internal form; thread-until: event
        long number = 0;   // sleep, thread: milliseconds; exit: status
        bool hasMessage = false;
        std::string message;  // throw
    };
    bool hasMain = true;
    bool secondaryMain = false;
    bool secondaryMainInt = false;  // the int form, answering secondaryResult
    long secondaryResult = 0;
    long secondarySleep = 0;     // ms secondaryMain takes before it returns
    std::string secondaryUntil;  // a named event secondaryMain waits for (at most a minute) before it returns
    std::vector<Step> steps;
};

namespace {

Value none() { return Value{}; }

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

bool parseNumber(const std::string& text, bool allowSign, long& number) {
    if (text.empty()) return false;
    char* end = nullptr;
    number = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && (allowSign || (text[0] != '-' && text[0] != '+'));
}

// Parses one line that is neither blank nor a comment; false when it is
// not a line of the script language.
bool parseLine(const std::string& line, Script& script) {
    size_t space = line.find_first_of(" \t");
    std::string keyword = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : trimmed(line.substr(space + 1));
    Script::Step step{Script::Kind::PrintArgs, std::string(), 0, false, std::string()};
    if (keyword == "no-main" && rest.empty()) {
        script.hasMain = false;
        return true;
    }
    if (keyword == "secondary-main" && rest.empty()) {
        script.secondaryMain = true;
        return true;
    }
    if (keyword == "secondary-sleep") return parseNumber(rest, false, script.secondarySleep);
    if (keyword == "secondary-until") {
        script.secondaryUntil = rest;
        return !rest.empty();
    }
    if (keyword == "secondary-main-int") {
        script.secondaryMainInt = true;
        return parseNumber(rest, true, script.secondaryResult);
    }
    if (keyword == "print-args" && rest.empty()) {
        step.kind = Script::Kind::PrintArgs;
    } else if (keyword == "print" || keyword == "eprint") {
        step.kind = keyword == "print" ? Script::Kind::Print : Script::Kind::ErrorPrint;
        // The text after the one separating blank, as written.
        step.text = space == std::string::npos ? std::string() : line.substr(space + 1);
    } else if (keyword == "sleep" || keyword == "thread") {
        step.kind = keyword == "sleep" ? Script::Kind::Sleep : Script::Kind::Thread;
        if (!parseNumber(rest, false, step.number)) return false;
    } else if (keyword == "thread-until" && !rest.empty()) {
        step.kind = Script::Kind::ThreadUntil;
        step.text = rest;
    } else if (keyword == "ctrl-c-handler" && rest.empty()) {
        step.kind = Script::Kind::CtrlCHandler;
    } else if (keyword == "window" && rest.empty()) {
        step.kind = Script::Kind::Window;
    } else if (keyword == "exit-first" || keyword == "exit-later") {
        // STATUS FILE: the first run is the one that finds no FILE (and makes it).
        step.kind = keyword == "exit-first" ? Script::Kind::ExitFirst : Script::Kind::ExitLater;
        size_t gap = rest.find_first_of(" \t");
        step.text = gap == std::string::npos ? std::string() : trimmed(rest.substr(gap + 1));
        if (step.text.empty() || !parseNumber(rest.substr(0, gap), true, step.number)) return false;
    } else if (keyword == "crash" && rest.empty()) {
        step.kind = Script::Kind::Crash;
    } else if (keyword == "exit") {
        step.kind = Script::Kind::Exit;
        if (!parseNumber(rest, true, step.number)) return false;
    } else if (keyword == "throw") {
        step.kind = Script::Kind::Throw;
        size_t gap = rest.find_first_of(" \t");
        step.text = rest.substr(0, gap);
        for (char& c : step.text)
            if (c == '.') c = '/';
        step.hasMessage = gap != std::string::npos;
        if (step.hasMessage) step.message = trimmed(rest.substr(gap + 1));
        if (step.text.empty()) return false;
    } else {
        return false;
    }
    script.steps.push_back(step);
    return true;
}

bool readWholeFile(const std::u16string& path, std::string& content) {
    UniqueFileHandle file(CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    content.clear();
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) content.append(buffer, read);
    return true;
}

// As the Java runtime's own handler does for Ctrl+C: the shutdown, then
// the status of an interrupted program.
BOOL WINAPI ctrlCHandler(DWORD event) {
    if (event != CTRL_C_EVENT) return FALSE;
    record("event: ctrl-c");
    exitVm(130);
}

// Waits (at most a minute, so that no test hangs on it) for the named
// manual-reset event, made here when the test has not made it yet.
void waitForNamedEvent(const std::string& name) {
    UniqueKernelHandle event(CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
    if (event) WaitForSingleObject(event.get(), 60000);
}

struct ThreadWork {
    long milliseconds;
    std::string until;  // a named event instead of a time
};

DWORD WINAPI scriptThread(void* parameter) {
    ThreadWork* work = static_cast<ThreadWork*>(parameter);
    if (work->until.empty())
        Sleep(static_cast<DWORD>(work->milliseconds));
    else
        waitForNamedEvent(work->until);
    delete work;
    record("event: thread-ended");
    Vm& v = vm();
    {
        std::lock_guard<std::recursive_mutex> guard(v.lock);
        --v.scriptThreads;
    }
    v.threadsChanged.notify_all();
    return 0;
}

void startScriptThread(Thread& thread, long milliseconds, const std::string& until = std::string()) {
    Vm& v = vm();
    {
        std::lock_guard<std::recursive_mutex> guard(v.lock);
        ++v.scriptThreads;
    }
    ThreadWork* work = new ThreadWork{milliseconds, until};
    UniqueKernelHandle handle(CreateThread(nullptr, 0, scriptThread, work, 0, nullptr));
    if (handle) return;
    delete work;
    {
        std::lock_guard<std::recursive_mutex> guard(v.lock);
        --v.scriptThreads;
    }
    throwNew(thread, "java/lang/OutOfMemoryError", u"unable to create native thread");
}

Object* systemStream(bool error) {
    std::lock_guard<std::recursive_mutex> guard(vm().lock);
    return error ? vm().err : vm().out;
}

void runStep(Thread& thread, const Script::Step& step, ObjectArray* args) {
    switch (step.kind) {
        case Script::Kind::PrintArgs:
            if (!args) {
                throwNew(thread, "java/lang/NullPointerException");
                return;
            }
            for (Object* arg : args->elements) {
                printLine(thread, systemStream(false), arg ? stringChars(arg) : u"null");
                if (thread.pending) return;
            }
            return;
        case Script::Kind::Print:
        case Script::Kind::ErrorPrint:
            printLine(thread, systemStream(step.kind == Script::Kind::ErrorPrint), ansiToUtf16(step.text));
            return;
        case Script::Kind::Sleep:
            Sleep(static_cast<DWORD>(step.number));
            return;
        case Script::Kind::Thread:
            startScriptThread(thread, step.number);
            return;
        case Script::Kind::ThreadUntil:
            startScriptThread(thread, 0, step.text);
            return;
        case Script::Kind::Throw: {
            Class* cls = builtinClass(step.text);
            if (!cls || !isSubclass(cls, builtinClass("java/lang/Throwable"))) {
                throwNew(thread, "java/lang/NoClassDefFoundError", modifiedUtf8ToUtf16(step.text.c_str()));
                return;
            }
            std::u16string message = ansiToUtf16(step.message);
            thread.pending = newThrowable(thread, step.text, step.hasMessage ? &message : nullptr);
            return;
        }
        case Script::Kind::CtrlCHandler:
            SetConsoleCtrlHandler(ctrlCHandler, TRUE);
            return;
        case Script::Kind::Window:
            // An application's first window, as a stage or frame shows it;
            // it stays until the process ends. user32 only here: a start
            // that shows nothing must not load it (nor gdi32) through the VM.
            if (HMODULE user32 = LoadLibraryA("user32.dll")) {
                auto create = reinterpret_cast<decltype(&CreateWindowExA)>(
                    reinterpret_cast<void (*)()>(GetProcAddress(user32, "CreateWindowExA")));
                if (create && create(0, "STATIC", "application window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
                                     100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr))
                    record("event: window-shown");
            }
            return;
        case Script::Kind::Exit:
            exitVm(static_cast<int>(step.number));
        case Script::Kind::Crash:
            crashVm();
        case Script::Kind::ExitFirst:
        case Script::Kind::ExitLater: {
            HANDLE marker = CreateFileA(step.text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            const bool first = marker != INVALID_HANDLE_VALUE;
            if (first) CloseHandle(marker);
            if (first == (step.kind == Script::Kind::ExitFirst)) exitVm(static_cast<int>(step.number));
            return;
        }
    }
}

// The "args" and "arg" lines of an argument array.
std::string argumentLines(Object* array) {
    auto* args = dynamic_cast<ObjectArray*>(array);
    if (!args) return "args: null";
    std::string lines = "args: " + std::to_string(args->elements.size());
    for (Object* arg : args->elements) {
        if (!arg) {
            lines += "\narg: null";
            continue;
        }
        std::u16string chars = stringChars(arg);
        lines += "\narg: " + utf16ToAnsi(chars) + "\narg-utf16: " + utf16Hex(chars);
    }
    return lines;
}

// Runs `body` as the Java frame `method` of the script's class and records
// how it ended under the event name `event`. The entry and the arguments
// are one write, so calls on several threads do not mix their lines.
template <typename Body>
void asJavaFrame(Thread& thread, const Method& method, const std::string& event, Object* args, Body body) {
    record("event: " + event + "-entered\n" + argumentLines(args));
    thread.javaFrames.push_back(dottedName(method.owner->name) + "." + method.name + "(Unknown Source)");
    body();
    thread.javaFrames.pop_back();
    if (auto* thrown = dynamic_cast<Throwable*>(thread.pending))
        record("event: " + event + "-threw " + utf16ToAnsi(throwableText(thrown)));
    else
        record("event: " + event + "-returned");
}

Value scriptMain(Thread& thread, const Method& method, Object*, const Value* args) {
    asJavaFrame(thread, method, "main", args[0].ref, [&] {
        auto* array = dynamic_cast<ObjectArray*>(args[0].ref);
        for (const Script::Step& step : method.owner->script->steps) {
            runStep(thread, step, array);
            if (thread.pending) break;
        }
    });
    return none();
}

Value scriptSecondaryMain(Thread& thread, const Method& method, Object*, const Value* args) {
    asJavaFrame(thread, method, "secondary-main", args[0].ref, [&] {
        const Script& script = *method.owner->script;
        Sleep(static_cast<DWORD>(script.secondarySleep));
        if (!script.secondaryUntil.empty()) waitForNamedEvent(script.secondaryUntil);
    });
    return none();
}

Value scriptSecondaryMainInt(Thread& thread, const Method& method, Object*, const Value* args) {
    scriptSecondaryMain(thread, method, nullptr, args);
    Value result;
    result.prim.i = static_cast<jint>(method.owner->script->secondaryResult);
    return result;
}

}  // namespace

Class* loadScriptClass(Thread& thread, const std::string& name, bool& found) {
    Vm& v = vm();
    std::u16string relative = modifiedUtf8ToUtf16(name.c_str());
    for (char16_t& c : relative)
        if (c == u'/') c = u'\\';
    relative += u".testclass";
    std::string content;
    found = false;
    for (const std::u16string& folder : v.classPath) {
        std::u16string base = folder.empty() ? v.userDir : folder;
        if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
        if (readWholeFile(base + relative, content)) {
            found = true;
            break;
        }
    }
    if (!found) return nullptr;

    auto script = std::make_shared<Script>();
    size_t start = 0;
    int number = 0;
    while (start <= content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = trimmed(content.substr(start, end - start));
        ++number;
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (!parseLine(line, *script)) {
            throwNew(thread, "java/lang/ClassFormatError",
                     modifiedUtf8ToUtf16(name.c_str()) + u" (line " + asciiToUtf16(std::to_string(number)) + u": " +
                         ansiToUtf16(line) + u")");
            return nullptr;
        }
    }

    Class* cls = new Class(builtinClass("java/lang/Class"));
    cls->name = name;
    cls->super = builtinClass("java/lang/Object");
    cls->allocate = [](Class* c) -> Object* { return new Object(c); };
    cls->script = script;
    addMethod(cls, "<init>", "()V", false, [](Thread&, const Method&, Object*, const Value*) { return Value{}; });
    if (script->hasMain) addMethod(cls, "main", "([Ljava/lang/String;)V", true, scriptMain);
    if (script->secondaryMain) addMethod(cls, "secondaryMain", "([Ljava/lang/String;)V", true, scriptSecondaryMain);
    if (script->secondaryMainInt)
        addMethod(cls, "secondaryMain", "([Ljava/lang/String;)I", true, scriptSecondaryMainInt);
    v.classes[name] = cls;
    return cls;
}

}  // namespace testvm
