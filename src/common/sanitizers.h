// Whether this build runs under AddressSanitizer or ThreadSanitizer, the
// same for GCC (which defines __SANITIZE_ADDRESS__) and clang (which
// answers __has_feature).  Such builds keep the sanitizer's allocators.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define UFM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UFM_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define UFM_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define UFM_TSAN 1
#endif
#endif
