# Writes the build-information source (run at build time by ovx_build_info).
find_package(Git QUIET)
set(commit "0000000")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE git_out RESULT_VARIABLE git_rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(git_rc EQUAL 0 AND git_out)
    string(SUBSTRING "${git_out}" 0 7 commit)
  endif()
endif()

set(marker "// commit ${commit} version ${VERSION}${PRE_RELEASE}")
if(EXISTS ${OUT})
  file(STRINGS ${OUT} first_line LIMIT_COUNT 1)
  if(first_line STREQUAL marker)
    return()
  endif()
endif()

string(TIMESTAMP built "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${OUT} "${marker}
namespace lib_utils::build_data {
extern const char* const kPackageVersion;
extern const char* const kPreRelease;
extern const char* const kCommit;
extern const char* const kBuildTime;
const char* const kPackageVersion = \"${VERSION}\";
const char* const kPreRelease = \"${PRE_RELEASE}\";
const char* const kCommit = \"${commit}\";
const char* const kBuildTime = \"${built}\";
}
")
