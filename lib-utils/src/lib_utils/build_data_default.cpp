// The fixed build values of every program that does not record its own: this
// file is the only one in its archive member, so the linker takes it only when
// the program brings no generated definitions of these names (the executable
// does, and then this member is never pulled in).
#include "lib_utils/build_data.hpp"

#ifndef OVX_PACKAGE_VERSION
#error "OVX_PACKAGE_VERSION must be defined by the build"
#endif

namespace lib_utils::build_data {
const char* const kPackageVersion = OVX_PACKAGE_VERSION;
const char* const kPreRelease = "";
const char* const kCommit = "0000000";
const char* const kBuildTime = "Thu, 1 Jan 1970 00:00:00 +0000";
}  // namespace lib_utils::build_data
