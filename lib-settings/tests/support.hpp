#pragma once
// Helpers of the settings tests: reading and writing through both stored forms, a
// temporary folder and a logger that keeps what is logged.

#include "lib_utils/testing/capture_logger.hpp"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "lib_utils/json.hpp"
#include "lib_utils/log.hpp"
#include "lib_utils/notation.hpp"

namespace support {

template <class T>
lib_utils::stored::ReadResult<T> from_json(std::string_view text) {
    return lib_utils::json::from_text<T>(text);
}

template <class T>
lib_utils::stored::ReadResult<T> from_notation(std::string_view text) {
    return lib_utils::notation::from_text<T>(text);
}

template <class T>
std::string to_json(const T& value) {
    auto text = lib_utils::json::to_text(value);
    EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().what());
    return text ? *text : std::string();
}

template <class T>
std::string to_notation(const T& value) {
    auto text = lib_utils::notation::to_text(value);
    EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().what());
    return text ? *text : std::string();
}

// The error message of a failed read (without its position), or "ok".
template <class R>
std::string outcome(const R& result) {
    return result ? std::string("ok") : result.error().message;
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ovx-settings-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

using lib_utils::test_help::CaptureLogger;

}  // namespace support
