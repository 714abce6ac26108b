#pragma once
// An address-space limit for tests that make allocations fail (`AddressSpaceLimit`),
// and the sanitizer builds' skip of such tests.

#include <cstdint>
#include <fstream>
#include <string>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace lib_utils::test_help {

// True in the sanitizer build (`make test SANITIZE=1`) and in a thread-sanitizer build.
// Both reserve a vast address space up front and end the program at a failed
// allocation instead of reporting it, so tests that limit the address space skip
// themselves there.
inline constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

#define SKIP_UNDER_ADDRESS_SANITIZER()                                                                 \
    if (::lib_utils::test_help::kAddressSanitizer)                                                            \
    GTEST_SKIP() << "Skipped under a sanitizer: an address-space limit can't make an "      \
                    "allocation fail there, the sanitizer ends the program instead"

// Limits the process's address space to what it uses now plus `more_bytes` while it
// lives (allocations beyond fail), then restores the previous limit. Not usable under
// the address sanitizer (see above).
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::uint64_t more_bytes) {
        ::getrlimit(RLIMIT_AS, &previous_);
        std::uint64_t in_use = 0;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmSize:")) in_use = std::stoull(line.substr(7)) << 10;
        }
        struct rlimit limited = previous_;
        limited.rlim_cur = static_cast<rlim_t>(in_use + more_bytes);
        applied_ = ::setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &previous_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
    bool applied() const { return applied_; }

private:
    struct rlimit previous_ {};
    bool applied_ = false;
};

}  // namespace lib_utils::test_help
