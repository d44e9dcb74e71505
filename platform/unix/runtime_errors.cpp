// What the C++ run-time does on the errors that it would throw an exception
// for (memory exhausted, a string grown past its limit, an index out of
// range): nothing in the platform or the program catches one, so each ends
// the run at once with SIGABRT, as the uncaught exception would.
//
// GNU libstdc++ raises them through functions of its own, declared in one of
// its internal headers, which a program may define in their place. Defined
// here, these keep the run-time's own versions out of the static binary, and
// with them the exception classes, the message catalogue behind their texts
// and, through the verbose terminate handler, the symbol demangler: some
// 100 KB of a binary that never throws. Those names belong to that library
// alone, so they are defined only where it is the C++ library: with LLVM's
// libc++ the run-time's own throws stay, and an uncaught one aborts all the
// same.
#include <version>

#if defined(__GLIBCXX__)

#include <bits/functexcept.h>
#include <cstdlib>
#include <exception>

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl58-cpp): libstdc++'s own hooks

namespace __cxxabiv1 {
// What std::terminate calls: abort, without the verbose handler's message.
std::terminate_handler __terminate_handler = std::abort;
} // namespace __cxxabiv1

namespace std {
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_bad_exception() { std::abort(); }
} // namespace std
// NOLINTEND(bugprone-reserved-identifier,cert-dcl58-cpp)

#endif
