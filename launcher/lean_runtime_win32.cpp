// Linked into the executable itself (not the core library) so that these
// definitions win over the C++ library's own, which drag in most of that
// library: the demangler for the terminate message, and the exception
// classes with their reference-counted strings and formatting for the
// container and string checks. The launcher never tells exceptions apart:
// any exception ends the start at the entry function, so every check of the
// library throws the one small exception it already needs for out of memory.
#include <cstdlib>
#include <new>

namespace __gnu_cxx {
// No console to print to; nothing is let out of the entry function anyway.
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
[[noreturn]] void __throw_bad_alloc() { throw bad_alloc(); }
[[noreturn]] void __throw_bad_array_new_length() { throw bad_alloc(); }
[[noreturn]] void __throw_length_error(const char*) { throw bad_alloc(); }
[[noreturn]] void __throw_logic_error(const char*) { throw bad_alloc(); }
[[noreturn]] void __throw_out_of_range(const char*) { throw bad_alloc(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { throw bad_alloc(); }
[[noreturn]] void __throw_invalid_argument(const char*) { throw bad_alloc(); }
}  // namespace std
