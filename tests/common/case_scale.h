// How many fewer random cases a test runs in the sanitizer build: the same
// cases, a fraction of them, so that the slower build stays quick.
#pragma once

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kCaseScale = 8;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kCaseScale = 8;
#else
inline constexpr int kCaseScale = 1;
#endif
#else
inline constexpr int kCaseScale = 1;
#endif

}  // namespace testsupport
