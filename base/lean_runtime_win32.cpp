// Linked into the executable itself (not the core library) so that these
// definitions win over the C++ library's own, each of which drags in a large
// part of that library: exceptions with the unwinder, winpthread for the
// guards of function-local statics, the demangler for the terminate message.
// The product is built without exceptions: every failed check of the
// library (out of memory above all) ends the process with -1, which is what
// the start's own failures end with.
#include <windows.h>

#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void fail() { ExitProcess(static_cast<UINT>(-1)); }

}  // namespace

namespace __gnu_cxx {
void __verbose_terminate_handler() { fail(); }
}  // namespace __gnu_cxx

namespace std {
[[noreturn]] void __throw_bad_alloc() { fail(); }
[[noreturn]] void __throw_bad_array_new_length() { fail(); }
[[noreturn]] void __throw_length_error(const char*) { fail(); }
[[noreturn]] void __throw_logic_error(const char*) { fail(); }
[[noreturn]] void __throw_out_of_range(const char*) { fail(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { fail(); }
[[noreturn]] void __throw_invalid_argument(const char*) { fail(); }
}  // namespace std

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) fail();
    return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// Guards of function-local statics (the generic C++ ABI: the first byte is
// set once the object is constructed). Several threads may reach the same
// static (the lazy imports above all), so the construction is serialised
// with a spin lock in the second byte; contention lasts no longer than one
// constructor.
extern "C" int __cxa_guard_acquire(long long* guard) {
    char* done = reinterpret_cast<char*>(guard);
    char* busy = done + 1;
    for (;;) {
        if (__atomic_load_n(done, __ATOMIC_ACQUIRE)) return 0;
        if (!__atomic_exchange_n(busy, 1, __ATOMIC_ACQUIRE)) break;
        Sleep(0);
    }
    if (__atomic_load_n(done, __ATOMIC_ACQUIRE)) {
        __atomic_store_n(busy, 0, __ATOMIC_RELEASE);
        return 0;
    }
    return 1;
}

extern "C" void __cxa_guard_release(long long* guard) {
    char* done = reinterpret_cast<char*>(guard);
    __atomic_store_n(done, 1, __ATOMIC_RELEASE);
    __atomic_store_n(done + 1, 0, __ATOMIC_RELEASE);
}

extern "C" void __cxa_guard_abort(long long* guard) {
    __atomic_store_n(reinterpret_cast<char*>(guard) + 1, 0, __ATOMIC_RELEASE);
}

// Start-up pieces of the C runtime that have nothing to do here. Each would
// otherwise come from its own library member; should anything ever need a
// member for another of its symbols, the link fails with a duplicate
// definition instead of running without it.
//
// The pseudo-relocation list is empty: the product links with
// --disable-auto-import, so no DLL data is reached through one, and the
// relocator (with its section lookup and error reporting) has nothing to do.
extern "C" void _pei386_runtime_relocator() {}

// The start-up code installs its maths error reporter only when the
// runtime's debug switch for it is set, which it never is here; the
// reporter and the installer are therefore never called.
extern "C" int _matherr(struct _exception*) { return 0; }
extern "C" void __mingw_setusermatherr(int (*)(struct _exception*)) {}

// The TLS callback runs the destructors registered through the runtime's
// thread-key list. Only winpthread and the emulated TLS register any, and
// neither is linked, so there is nothing to run at thread or process exit.
extern "C" BOOL __mingw_TLScallback(HANDLE, DWORD, LPVOID) { return TRUE; }
