#pragma once
// Small helpers shared by the lib_utils tests: a temporary folder, file access, and a
// logger that keeps what is logged.

#include "lib_utils/testing/capture_logger.hpp"
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "lib_utils/bytes.hpp"
#include "lib_utils/log.hpp"

namespace test_support {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ovx-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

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

using lib_utils::test_help::CaptureLogger;

}  // namespace test_support
