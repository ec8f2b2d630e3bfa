// The class registry and the built-in classes: java.lang (Object, String,
// System, Thread, Throwable and its usual subclasses) and java.io (the
// output streams and PrintStream).
#include "recorder.h"
#include "text.h"
#include "vm.h"

#include <cstdio>

namespace testvm {

namespace {

Value none() { return Value{}; }

Value reference(Object* object) {
    Value v;
    v.ref = object;
    return v;
}

Value integer(jint i) {
    Value v;
    v.prim.i = i;
    return v;
}

Object* allocateObject(Class* cls) { return new Object(cls); }
Object* allocateString(Class* cls) { return new StringObject(cls); }
Object* allocateThrowable(Class* cls) { return new Throwable(cls); }
Object* allocateFileStream(Class* cls) { return new FileStream(cls); }
Object* allocateByteBuffer(Class* cls) { return new ByteBuffer(cls); }
Object* allocatePrintStream(Class* cls) { return new PrintStream(cls); }

Class* defineClass(Vm& v, Class* classClass, const std::string& name, Class* super, Object* (*allocate)(Class*)) {
    Class* cls = new Class(classClass);
    cls->name = name;
    cls->super = super;
    cls->allocate = allocate;
    v.classes[name] = cls;
    return cls;
}

// ---- writing bytes ----

void writeBytes(Object* stream, const std::string& bytes) {
    std::lock_guard<std::recursive_mutex> guard(vm().lock);
    if (auto* print = dynamic_cast<PrintStream*>(stream)) {
        writeBytes(print->out, bytes);
    } else if (auto* file = dynamic_cast<FileStream*>(stream)) {
        size_t done = 0;
        while (done < bytes.size()) {
            DWORD written = 0;
            if (!WriteFile(file->handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                           nullptr) ||
                written == 0)
                return;  // PrintStream swallows write errors
            done += written;
        }
    } else if (auto* buffer = dynamic_cast<ByteBuffer*>(stream)) {
        buffer->bytes += bytes;
    }
}

// ---- java.lang.Object and java.lang.String ----

Value objectInit(Thread&, const Method&, Object*, const Value*) { return none(); }

Value objectToString(Thread&, const Method&, Object* self, const Value*) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "@%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(self) >> 3));
    return reference(newString(modifiedUtf8ToUtf16((dottedName(self->cls->name) + hash).c_str())));
}

// String(byte[]) decodes with the default charset, which here is the ANSI
// code page, as on Java 17 for Windows.
Value stringFromBytes(Thread& thread, const Method&, Object* self, const Value* args) {
    auto* bytes = dynamic_cast<ByteArray*>(args[0].ref);
    if (!bytes) {
        throwNew(thread, "java/lang/NullPointerException");
        return none();
    }
    static_cast<StringObject*>(self)->chars =
        ansiToUtf16(std::string(reinterpret_cast<const char*>(bytes->bytes.data()), bytes->bytes.size()));
    return none();
}

Value stringToString(Thread&, const Method&, Object* self, const Value*) { return reference(self); }

Value stringLength(Thread&, const Method&, Object* self, const Value*) {
    return integer(static_cast<jint>(static_cast<StringObject*>(self)->chars.size()));
}

// ---- java.lang.System ----

void recordRedirect(const char* stream, Object* printStream) {
    auto* print = dynamic_cast<PrintStream*>(printStream);
    auto* file = print ? dynamic_cast<FileStream*>(print->out) : nullptr;
    if (file && !file->name.empty()) record(std::string("redirect ") + stream + ": " + utf16ToAnsi(file->name));
}

Value systemSetOut(Thread&, const Method&, Object*, const Value* args) {
    std::lock_guard<std::recursive_mutex> guard(vm().lock);
    vm().out = args[0].ref;
    recordRedirect("out", args[0].ref);
    return none();
}

Value systemSetErr(Thread&, const Method&, Object*, const Value* args) {
    std::lock_guard<std::recursive_mutex> guard(vm().lock);
    vm().err = args[0].ref;
    recordRedirect("err", args[0].ref);
    return none();
}

Value systemExit(Thread&, const Method&, Object*, const Value* args) { exitVm(args[0].prim.i); }

Value systemGetProperty(Thread& thread, const Method&, Object*, const Value* args) {
    if (!args[0].ref) {
        throwNew(thread, "java/lang/NullPointerException", u"key can't be null");
        return none();
    }
    Vm& v = vm();
    std::lock_guard<std::recursive_mutex> guard(v.lock);
    auto it = v.properties.find(utf16ToAnsi(stringChars(args[0].ref)));
    return reference(it == v.properties.end() ? nullptr : newString(ansiToUtf16(it->second)));
}

Value systemLineSeparator(Thread&, const Method&, Object*, const Value*) { return reference(newString(u"\r\n")); }

Value threadSleep(Thread& thread, const Method&, Object*, const Value* args) {
    if (args[0].prim.j < 0) {
        throwNew(thread, "java/lang/IllegalArgumentException", u"timeout value is negative");
        return none();
    }
    Sleep(static_cast<DWORD>(args[0].prim.j));
    return none();
}

// ---- java.lang.Throwable ----

Value throwableInitMessage(Thread&, const Method&, Object* self, const Value* args) {
    auto* throwable = static_cast<Throwable*>(self);
    throwable->hasMessage = args[0].ref != nullptr;
    throwable->message = stringChars(args[0].ref);
    return none();
}

Value throwableGetMessage(Thread&, const Method&, Object* self, const Value*) {
    auto* throwable = static_cast<Throwable*>(self);
    return reference(throwable->hasMessage ? newString(throwable->message) : nullptr);
}

Value throwableToString(Thread&, const Method&, Object* self, const Value*) {
    return reference(newString(throwableText(static_cast<Throwable*>(self))));
}

Value throwablePrintStackTraceTo(Thread& thread, const Method&, Object* self, const Value* args) {
    printText(thread, args[0].ref, stackTraceText(static_cast<Throwable*>(self)));
    return none();
}

Value throwablePrintStackTrace(Thread& thread, const Method&, Object* self, const Value*) {
    Object* err;
    {
        std::lock_guard<std::recursive_mutex> guard(vm().lock);
        err = vm().err;
    }
    printText(thread, err, stackTraceText(static_cast<Throwable*>(self)));
    return none();
}

// ---- java.io ----

Value streamNothing(Thread&, const Method&, Object*, const Value*) { return none(); }

// Java's wording of the common reasons; Wine's system texts differ.
std::u16string openFailureReason(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return u"The system cannot find the file specified";
        case ERROR_PATH_NOT_FOUND:
            return u"The system cannot find the path specified";
        case ERROR_ACCESS_DENIED:
            return u"Access is denied";
        case ERROR_SHARING_VIOLATION:
            return u"The process cannot access the file because it is being used by another process";
        case ERROR_INVALID_NAME:
            return u"The filename, directory name, or volume label syntax is incorrect";
        default:
            break;
    }
    wchar_t* text = nullptr;
    DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string reason;
    if (n && text) reason.assign(text, text + n);
    if (text) LocalFree(text);
    while (!reason.empty() && (reason.back() == u'\r' || reason.back() == u'\n' || reason.back() == u'.'))
        reason.pop_back();
    return reason.empty() ? u"error " + asciiToUtf16(std::to_string(error)) : reason;
}

bool isAbsolute(const std::u16string& name) {
    if (name.size() >= 3 && name[1] == u':' && (name[2] == u'\\' || name[2] == u'/')) return true;
    return !name.empty() && (name[0] == u'\\' || name[0] == u'/');
}

void openFile(Thread& thread, FileStream* stream, Object* nameObject, bool append) {
    if (!nameObject) {
        throwNew(thread, "java/lang/NullPointerException");
        return;
    }
    std::u16string name = stringChars(nameObject);
    // Relative names resolve against user.dir, the working directory of
    // the process when the VM was created.
    std::u16string path = isAbsolute(name) ? name : vm().userDir + u"\\" + name;
    HANDLE handle = CreateFileW(toWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        throwNew(thread, "java/io/FileNotFoundException", name + u" (" + openFailureReason(error) + u")");
        return;
    }
    if (append) SetFilePointer(handle, 0, nullptr, FILE_END);
    stream->handle = handle;
    stream->name = name;
}

Value fileStreamInit(Thread& thread, const Method&, Object* self, const Value* args) {
    openFile(thread, static_cast<FileStream*>(self), args[0].ref, false);
    return none();
}

Value fileStreamInitAppend(Thread& thread, const Method&, Object* self, const Value* args) {
    openFile(thread, static_cast<FileStream*>(self), args[0].ref, args[1].prim.z != JNI_FALSE);
    return none();
}

Value fileStreamClose(Thread&, const Method&, Object* self, const Value*) {
    auto* stream = static_cast<FileStream*>(self);
    std::lock_guard<std::recursive_mutex> guard(vm().lock);
    if (stream->handle != INVALID_HANDLE_VALUE && !stream->name.empty()) CloseHandle(stream->handle);
    stream->handle = INVALID_HANDLE_VALUE;
    return none();
}

// toString() decodes the buffer with the default charset, the ANSI code page.
Value byteBufferToString(Thread&, const Method&, Object* self, const Value*) {
    std::lock_guard<std::recursive_mutex> guard(vm().lock);
    return reference(newString(ansiToUtf16(static_cast<ByteBuffer*>(self)->bytes)));
}

Value byteBufferSize(Thread&, const Method&, Object* self, const Value*) {
    std::lock_guard<std::recursive_mutex> guard(vm().lock);
    return integer(static_cast<jint>(static_cast<ByteBuffer*>(self)->bytes.size()));
}

void initPrintStream(Thread& thread, Object* self, Object* out, bool autoFlush) {
    if (!out) {
        throwNew(thread, "java/lang/NullPointerException", u"Null output stream");
        return;
    }
    auto* print = static_cast<PrintStream*>(self);
    print->out = out;
    print->autoFlush = autoFlush;
}

Value printStreamInit(Thread& thread, const Method&, Object* self, const Value* args) {
    initPrintStream(thread, self, args[0].ref, false);
    return none();
}

Value printStreamInitFlush(Thread& thread, const Method&, Object* self, const Value* args) {
    initPrintStream(thread, self, args[0].ref, args[1].prim.z != JNI_FALSE);
    return none();
}

std::u16string printable(Object* string) { return string ? stringChars(string) : u"null"; }

Value printStreamPrint(Thread& thread, const Method&, Object* self, const Value* args) {
    printText(thread, self, printable(args[0].ref));
    return none();
}

Value printStreamPrintln(Thread& thread, const Method&, Object* self, const Value* args) {
    printLine(thread, self, printable(args[0].ref));
    return none();
}

Value printStreamNewLine(Thread& thread, const Method&, Object* self, const Value*) {
    printLine(thread, self, u"");
    return none();
}

struct BuiltinClass {
    const char* name;
    const char* super;
    Object* (*allocate)(Class* cls);
};

// Superclasses before subclasses.
const BuiltinClass kClasses[] = {
    {"java/lang/Object", nullptr, allocateObject},
    {"java/lang/String", "java/lang/Object", allocateString},
    {"java/lang/System", "java/lang/Object", nullptr},
    {"java/lang/Thread", "java/lang/Object", nullptr},
    {"java/lang/Throwable", "java/lang/Object", allocateThrowable},
    {"java/lang/Exception", "java/lang/Throwable", allocateThrowable},
    {"java/lang/Error", "java/lang/Throwable", allocateThrowable},
    {"java/lang/RuntimeException", "java/lang/Exception", allocateThrowable},
    {"java/lang/IllegalStateException", "java/lang/RuntimeException", allocateThrowable},
    {"java/lang/IllegalArgumentException", "java/lang/RuntimeException", allocateThrowable},
    {"java/lang/NullPointerException", "java/lang/RuntimeException", allocateThrowable},
    {"java/lang/IndexOutOfBoundsException", "java/lang/RuntimeException", allocateThrowable},
    {"java/lang/ArrayIndexOutOfBoundsException", "java/lang/IndexOutOfBoundsException", allocateThrowable},
    {"java/lang/ArrayStoreException", "java/lang/RuntimeException", allocateThrowable},
    {"java/lang/NegativeArraySizeException", "java/lang/RuntimeException", allocateThrowable},
    {"java/lang/ClassCastException", "java/lang/RuntimeException", allocateThrowable},
    {"java/lang/UnsupportedOperationException", "java/lang/RuntimeException", allocateThrowable},
    {"java/lang/ReflectiveOperationException", "java/lang/Exception", allocateThrowable},
    {"java/lang/InstantiationException", "java/lang/ReflectiveOperationException", allocateThrowable},
    {"java/lang/InterruptedException", "java/lang/Exception", allocateThrowable},
    {"java/io/IOException", "java/lang/Exception", allocateThrowable},
    {"java/io/FileNotFoundException", "java/io/IOException", allocateThrowable},
    {"java/lang/LinkageError", "java/lang/Error", allocateThrowable},
    {"java/lang/NoClassDefFoundError", "java/lang/LinkageError", allocateThrowable},
    {"java/lang/ClassFormatError", "java/lang/LinkageError", allocateThrowable},
    {"java/lang/IncompatibleClassChangeError", "java/lang/LinkageError", allocateThrowable},
    {"java/lang/NoSuchMethodError", "java/lang/IncompatibleClassChangeError", allocateThrowable},
    {"java/lang/VirtualMachineError", "java/lang/Error", allocateThrowable},
    {"java/lang/OutOfMemoryError", "java/lang/VirtualMachineError", allocateThrowable},
    {"java/io/OutputStream", "java/lang/Object", nullptr},
    {"java/io/FileOutputStream", "java/io/OutputStream", allocateFileStream},
    {"java/io/ByteArrayOutputStream", "java/io/OutputStream", allocateByteBuffer},
    {"java/io/FilterOutputStream", "java/io/OutputStream", nullptr},
    {"java/io/PrintStream", "java/io/FilterOutputStream", allocatePrintStream},
    {"[B", "java/lang/Object", nullptr},
};

struct BuiltinMethod {
    const char* cls;
    const char* name;
    const char* signature;
    bool isStatic;
    Native body;
};

// Constructors of the throwable classes are added to each of them apart.
const BuiltinMethod kMethods[] = {
    {"java/lang/Object", "<init>", "()V", false, objectInit},
    {"java/lang/Object", "toString", "()Ljava/lang/String;", false, objectToString},
    {"java/lang/String", "<init>", "()V", false, objectInit},
    {"java/lang/String", "<init>", "([B)V", false, stringFromBytes},
    {"java/lang/String", "toString", "()Ljava/lang/String;", false, stringToString},
    {"java/lang/String", "length", "()I", false, stringLength},
    {"java/lang/System", "setOut", "(Ljava/io/PrintStream;)V", true, systemSetOut},
    {"java/lang/System", "setErr", "(Ljava/io/PrintStream;)V", true, systemSetErr},
    {"java/lang/System", "exit", "(I)V", true, systemExit},
    {"java/lang/System", "getProperty", "(Ljava/lang/String;)Ljava/lang/String;", true, systemGetProperty},
    {"java/lang/System", "lineSeparator", "()Ljava/lang/String;", true, systemLineSeparator},
    {"java/lang/Thread", "sleep", "(J)V", true, threadSleep},
    {"java/lang/Throwable", "getMessage", "()Ljava/lang/String;", false, throwableGetMessage},
    {"java/lang/Throwable", "toString", "()Ljava/lang/String;", false, throwableToString},
    {"java/lang/Throwable", "printStackTrace", "()V", false, throwablePrintStackTrace},
    {"java/lang/Throwable", "printStackTrace", "(Ljava/io/PrintStream;)V", false, throwablePrintStackTraceTo},
    {"java/io/OutputStream", "flush", "()V", false, streamNothing},
    {"java/io/OutputStream", "close", "()V", false, streamNothing},
    {"java/io/FileOutputStream", "<init>", "(Ljava/lang/String;)V", false, fileStreamInit},
    {"java/io/FileOutputStream", "<init>", "(Ljava/lang/String;Z)V", false, fileStreamInitAppend},
    {"java/io/FileOutputStream", "close", "()V", false, fileStreamClose},
    {"java/io/ByteArrayOutputStream", "<init>", "()V", false, objectInit},
    {"java/io/ByteArrayOutputStream", "toString", "()Ljava/lang/String;", false, byteBufferToString},
    {"java/io/ByteArrayOutputStream", "size", "()I", false, byteBufferSize},
    {"java/io/PrintStream", "<init>", "(Ljava/io/OutputStream;)V", false, printStreamInit},
    {"java/io/PrintStream", "<init>", "(Ljava/io/OutputStream;Z)V", false, printStreamInitFlush},
    {"java/io/PrintStream", "print", "(Ljava/lang/String;)V", false, printStreamPrint},
    {"java/io/PrintStream", "println", "(Ljava/lang/String;)V", false, printStreamPrintln},
    {"java/io/PrintStream", "println", "()V", false, printStreamNewLine},
};

}  // namespace

Method& addMethod(Class* cls, const char* name, const char* signature, bool isStatic, Native body) {
    cls->methods.push_back(Method{name, signature, isStatic, body, cls});
    return cls->methods.back();
}

void defineBuiltinClasses(Vm& v) {
    // java.lang.Class is its own class; it exists before every other class.
    Class* classClass = new Class(nullptr);
    classClass->cls = classClass;
    classClass->name = "java/lang/Class";
    v.classes[classClass->name] = classClass;
    for (const BuiltinClass& b : kClasses)
        defineClass(v, classClass, b.name, b.super ? v.classes.at(b.super) : nullptr, b.allocate);
    classClass->super = v.classes.at("java/lang/Object");

    for (const BuiltinMethod& m : kMethods) addMethod(v.classes.at(m.cls), m.name, m.signature, m.isStatic, m.body);
    Class* throwable = v.classes.at("java/lang/Throwable");
    for (const BuiltinClass& b : kClasses) {
        Class* cls = v.classes.at(b.name);
        if (!isSubclass(cls, throwable)) continue;
        addMethod(cls, "<init>", "()V", false, objectInit);
        addMethod(cls, "<init>", "(Ljava/lang/String;)V", false, throwableInitMessage);
    }
}

Class* builtinClass(const std::string& name) {
    Vm& v = vm();
    std::lock_guard<std::recursive_mutex> guard(v.lock);
    auto it = v.classes.find(name);
    return it == v.classes.end() ? nullptr : it->second;
}

Class* arrayClassOf(Class* component) {
    std::string name = component->name[0] == '[' ? "[" + component->name : "[L" + component->name + ";";
    Vm& v = vm();
    std::lock_guard<std::recursive_mutex> guard(v.lock);
    auto it = v.classes.find(name);
    if (it != v.classes.end()) return it->second;
    Class* array = defineClass(v, v.classes.at("java/lang/Class"), name, v.classes.at("java/lang/Object"), nullptr);
    array->component = component;
    return array;
}

Class* findClass(Thread& thread, const std::string& name) {
    if (Class* known = builtinClass(name)) return known;
    if (name.size() > 3 && name[0] == '[' && name[1] == 'L' && name.back() == ';') {
        Class* component = findClass(thread, name.substr(2, name.size() - 3));
        return component ? arrayClassOf(component) : nullptr;
    }
    if (name.size() > 1 && name[0] == '[' && name[1] == '[') {
        Class* component = findClass(thread, name.substr(1));
        return component ? arrayClassOf(component) : nullptr;
    }
    // A class name in the dotted form, or no name, is not a class a loader
    // can define.
    bool found = false;
    if (!name.empty() && name.find('.') == std::string::npos && name[0] != '[') {
        std::lock_guard<std::recursive_mutex> guard(vm().lock);
        if (Class* known = builtinClass(name)) return known;
        Class* cls = loadScriptClass(thread, name, found);
        if (found) return cls;
    }
    throwNew(thread, "java/lang/NoClassDefFoundError", modifiedUtf8ToUtf16(name.c_str()));
    return nullptr;
}

bool isSubclass(const Class* cls, const Class* of) {
    for (const Class* c = cls; c; c = c->super)
        if (c == of) return true;
    if (cls && of && cls->component && of->component) return isSubclass(cls->component, of->component);
    return false;
}

bool isInstance(const Object* object, const Class* cls) { return !object || isSubclass(object->cls, cls); }

Method* findMethod(Thread& thread, Class* cls, const std::string& name, const std::string& signature, bool isStatic) {
    bool constructor = name == "<init>";
    for (Class* c = cls; c; c = constructor ? nullptr : c->super) {
        for (Method& m : c->methods)
            if (m.name == name && m.signature == signature && m.isStatic == isStatic) return &m;
    }
    throwNew(thread, "java/lang/NoSuchMethodError", modifiedUtf8ToUtf16(name.c_str()));
    return nullptr;
}

Value invoke(Thread& thread, Method& method, Object* self, const Value* args) {
    return method.body(thread, method, self, args);
}

PrintStream* newStandardPrintStream(HANDLE handle) {
    auto* file = new FileStream(builtinClass("java/io/FileOutputStream"));
    file->handle = handle;
    auto* print = new PrintStream(builtinClass("java/io/PrintStream"));
    print->out = file;
    print->autoFlush = true;
    return print;
}

void printText(Thread& thread, Object* printStream, const std::u16string& text) {
    if (!printStream) {
        throwNew(thread, "java/lang/NullPointerException");
        return;
    }
    writeBytes(printStream, utf16ToAnsi(text));
}

void printLine(Thread& thread, Object* printStream, const std::u16string& text) {
    printText(thread, printStream, text + u"\r\n");
}

std::u16string throwableText(const Throwable* throwable) {
    std::u16string text = modifiedUtf8ToUtf16(dottedName(throwable->cls->name).c_str());
    if (throwable->hasMessage) text += u": " + throwable->message;
    return text;
}

std::u16string stackTraceText(const Throwable* throwable) {
    std::u16string text = throwableText(throwable) + u"\r\n";
    for (const std::string& frame : throwable->frames) text += u"\tat " + modifiedUtf8ToUtf16(frame.c_str()) + u"\r\n";
    return text;
}

void exitVm(int status) {
    record("exit: " + std::to_string(status));
    if (vm().exitHook) reinterpret_cast<void(JNICALL*)(jint)>(vm().exitHook)(status);
    // Every stream here writes through at once, so nothing is left to flush.
    ExitProcess(static_cast<UINT>(status));
}

void crashVm() {
    record("crash");
    if (vm().abortHook) reinterpret_cast<void(JNICALL*)()>(vm().abortHook)();
    // What an unhandled access violation leaves as the exit code.
    ExitProcess(0xC0000005u);
}

}  // namespace testvm
