#pragma once
// Small helpers shared by the lib_utils tests: file access and an address-space limit;
// the temporary folder, the logger that keeps what is logged and the scripted file
// panels are lib_utils/testing's.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "lib_utils/bytes.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/testing/files.hpp"
#include "lib_utils/testing/scripted_file_dialogs.hpp"

namespace test_support {

using lib_utils::test_help::FileSizeLimit;
using lib_utils::test_help::names_in;
using lib_utils::test_help::TempDir;

inline void write_file(const std::filesystem::path& path, const lib_utils::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline lib_utils::Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return lib_utils::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline lib_utils::Bytes bytes_of(const std::string& text) {
    return lib_utils::Bytes(text.begin(), text.end());
}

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
    if (::test_support::kAddressSanitizer)                                                            \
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

using lib_utils::test_help::CaptureLogger;

}  // namespace test_support
