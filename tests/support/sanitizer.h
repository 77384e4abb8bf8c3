// Whether the tests run in a sanitizer build, whose commands cannot run
// under a tracer (their runtimes make calls of their own) and reserve far
// more address space than any limit of a memory test allows.
#ifndef D88PICK_TESTS_SUPPORT_SANITIZER_H
#define D88PICK_TESTS_SUPPORT_SANITIZER_H

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

#endif  // D88PICK_TESTS_SUPPORT_SANITIZER_H
