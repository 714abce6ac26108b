# Writes the build-information source (run at build time by ovx_build_info).
# The source is rewritten only when the commit or the state of the working tree
# (its uncommitted changes) differs from the one recorded, so building an
# unchanged tree again relinks nothing.
find_package(Git QUIET)
set(commit "0000000")
set(tree "clean")
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=7 HEAD
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE git_out RESULT_VARIABLE git_rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(git_rc EQUAL 0 AND git_out)
    string(SUBSTRING "${git_out}" 0 7 commit)
    execute_process(COMMAND ${GIT_EXECUTABLE} diff HEAD --no-ext-diff --binary
                    WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE diff_out RESULT_VARIABLE diff_rc ERROR_QUIET)
    if(diff_rc EQUAL 0 AND NOT diff_out STREQUAL "")
      string(SHA1 tree "${diff_out}")
    endif()
  endif()
endif()

set(marker "// commit ${commit} tree ${tree} version ${VERSION}${PRE_RELEASE}")
if(EXISTS ${OUT})
  file(STRINGS ${OUT} first_line LIMIT_COUNT 1)
  if(first_line STREQUAL marker)
    return()
  endif()
endif()

string(TIMESTAMP built "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${OUT} "${marker}
#include \"lib_utils/build_data.hpp\"
namespace lib_utils::build_data {
const char* const kPackageVersion = \"${VERSION}\";
const char* const kPreRelease = \"${PRE_RELEASE}\";
const char* const kCommit = \"${commit}\";
const char* const kBuildTime = \"${built}\";
}
")
