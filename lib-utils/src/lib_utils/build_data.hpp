#pragma once
// The values recorded when the program was built. The executable links the
// generated definitions (written by cmake/write_build_info.cmake); every other
// program (tests, benchmarks) gets the fixed ones of build_data_default.cpp, so a
// new commit or an edited tree relinks the executable alone.

namespace lib_utils::build_data {
extern const char* const kPackageVersion;
extern const char* const kPreRelease;
extern const char* const kCommit;
extern const char* const kBuildTime;
}  // namespace lib_utils::build_data
