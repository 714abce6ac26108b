#pragma once
// Helpers of the settings tests: reading and writing through both stored forms, a
// temporary folder and a logger that keeps what is logged.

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
#include "lib_utils/testing/capture_logger.hpp"
#include "lib_utils/testing/files.hpp"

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

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using lib_utils::test_help::CaptureLogger;
using lib_utils::test_help::FileSizeLimit;
using lib_utils::test_help::names_in;
using lib_utils::test_help::TempDir;

}  // namespace support
