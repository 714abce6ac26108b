#pragma once
// Small helpers shared by the lib_utils tests: file access; the temporary folder, the
// address-space limit, the logger that keeps what is logged and the scripted file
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
#include "lib_utils/testing/address_space.hpp"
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

using lib_utils::test_help::AddressSpaceLimit;
using lib_utils::test_help::kAddressSanitizer;

using lib_utils::test_help::CaptureLogger;

}  // namespace test_support
