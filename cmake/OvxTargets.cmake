# Helpers that give every library and test binary the same shape.
#
# ovx_library(<target> [SOURCES <files...>] [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [GUI])
#   A static library made of every .cpp under <folder>/src (or of the given sources,
#   for a folder that holds several libraries); headers live beside the sources and
#   are included as "<folder's library>/<file>.hpp". GUI: the sources use ImGui
#   (they get its precompiled header).
#
# ovx_tests(<target> [DEPS <targets...>] [SOURCES <files...>] [GUI] [NO_PCH] [SERIAL])
#   One GoogleTest binary from <folder>/tests/*.cpp (or the given sources),
#   registered with CTest; each test case runs in its own process so that
#   process-wide state (the logger, once-only guards) starts fresh. Every test
#   binary links the test fakes and helpers (lib_utils_testing). GUI: the tests use
#   ImGui (their precompiled header holds it too). NO_PCH: no precompiled header, for
#   tests whose compiler flags differ from the shared one's (GTK's -pthread).
#   SERIAL: CTest runs each of its cases with no other test beside it.

# Build speed (both helpers):
#   Unity builds (OVX_UNITY_BUILD, on by default): the sources of a target are compiled
#   in batches of OVX_UNITY_BATCH_SIZE files, each batch as one translation unit, so the
#   headers and the templates they share are parsed, instantiated and optimised once per
#   batch instead of once per file. Names local to a file (anonymous namespace, static)
#   must therefore be unique within the target. A source that declares its own
#   `kLogTarget` (the logging macros need that name) shares its batch with no other
#   such source; one given the source property SKIP_UNITY_BUILD_INCLUSION in its folder
#   (one that includes native headers whose macros leak, such as Xlib's) is compiled
#   alone.
#   Precompiled headers (OVX_PCH, on by default): every test binary reuses one compiled
#   header of GoogleTest, GoogleMock, fmt, the JSON layer and the standard headers the
#   tests use most; the GUI libraries and tests (GUI) reuse one with ImGui. They hold only headers that change with the system's packages or with the
#   JSON layer, never a header of a library above lib-utils.
function(ovx_library target)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  ovx_unity_build(${target} ${sources})
  if(ARG_GUI)
    ovx_precompiled_header(${target} gui)
  endif()
endfunction()

function(ovx_tests target)
  if(NOT OVX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI;NO_PCH;SERIAL" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} lib_utils_testing
                        GTest::gtest GTest::gmock GTest::gtest_main)
  ovx_unity_build(${target} ${sources})
  if(ARG_GUI)
    ovx_precompiled_header(${target} gui_tests)
  elseif(NOT ARG_NO_PCH)
    ovx_precompiled_header(${target} tests)
  endif()
  set(run_serial FALSE)
  if(ARG_SERIAL)
    set(run_serial TRUE)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
    PROPERTIES LABELS ${target} RUN_SERIAL ${run_serial})
endfunction()

# Compiles the target's sources in unity batches (see the top of this file).
function(ovx_unity_build target)
  if(NOT OVX_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # In a batch GCC takes each source for a header and would warn about its classes
  # with members of its own anonymous namespace.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  # The batches are made here: a source that names its own log target (`kLogTarget`,
  # which the logging macros use) goes into a batch of its own kind, one such source
  # per batch; the others fill the batches in their order. Sources marked
  # SKIP_UNITY_BUILD_INCLUSION in their folder are compiled alone.
  set(plain "")
  set(logging "")
  foreach(source ${ARGN})
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    file(STRINGS ${source} names_target REGEX "kLogTarget *=" LIMIT_COUNT 1)
    if(names_target)
      list(APPEND logging ${source})
    else()
      list(APPEND plain ${source})
    endif()
  endforeach()
  list(LENGTH plain plain_count)
  list(LENGTH logging logging_count)
  set(size ${OVX_UNITY_BATCH_SIZE})
  if(size LESS_EQUAL 0)
    math(EXPR size "${plain_count} + ${logging_count}")
  endif()
  math(EXPR batches "(${plain_count} + ${logging_count} + ${size} - 1) / ${size}")
  if(batches LESS logging_count)
    set(batches ${logging_count})
  endif()
  if(batches LESS 1)
    return()
  endif()
  math(EXPR last "${batches} - 1")
  foreach(batch RANGE ${last})
    set(filled_${batch} 0)
  endforeach()
  set(batch 0)
  foreach(source ${logging})
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${target}_${batch})
    set(filled_${batch} 1)
    math(EXPR batch "${batch} + 1")
  endforeach()
  set(batch 0)
  foreach(source ${plain})
    while(batch LESS last AND filled_${batch} GREATER_EQUAL size)
      math(EXPR batch "${batch} + 1")
    endwhile()
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${target}_${batch})
    math(EXPR filled_${batch} "${filled_${batch}} + 1")
  endforeach()
endfunction()

# The headers of the precompiled headers (see the top of this file).
set(OVX_PCH_STD_HEADERS
  <algorithm> <array> <cstddef> <cstdint> <functional> <map> <memory> <optional> <set>
  <span> <string> <string_view> <utility> <variant> <vector>)
set(OVX_PCH_TEST_HEADERS
  <gtest/gtest.h> <gmock/gmock.h> <fmt/core.h> <fmt/format.h>
  ${CMAKE_SOURCE_DIR}/lib-utils/src/lib_utils/json.hpp)
set(OVX_PCH_GUI_HEADERS <imgui.h> <imgui_internal.h> <fmt/core.h> <fmt/format.h>)

# Gives <target> the precompiled header of <kind> (tests, gui or gui_tests), compiled
# once by the object library ovx_pch_<kind> (made on first use) and reused by every
# target of that kind. A reused header needs the same compiler flags; where they
# differ the compiler warns (-Winvalid-pch) and reads the headers themselves.
function(ovx_precompiled_header target kind)
  if(NOT OVX_PCH)
    return()
  endif()
  set(owner ovx_pch_${kind})
  if(NOT TARGET ${owner})
    set(headers ${OVX_PCH_STD_HEADERS})
    set(deps "")
    if(kind MATCHES "tests")
      list(APPEND headers ${OVX_PCH_TEST_HEADERS})
      list(APPEND deps lib_utils_stored GTest::gtest GTest::gmock)
    endif()
    if(kind MATCHES "gui")
      list(APPEND headers ${OVX_PCH_GUI_HEADERS})
      list(APPEND deps lib_utils PkgConfig::IMGUI)
    endif()
    list(REMOVE_DUPLICATES headers)
    set(source ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Generated: compiles the precompiled header.\n")
    add_library(${owner} OBJECT ${source})
    target_link_libraries(${owner} PRIVATE ${deps})
    target_precompile_headers(${owner} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# ovx_embed(<target> NAMESPACE <ns> FUNCTION <fn> FILE <path>)
#   Compiles the bytes of <path> into <target> and defines
#   `std::string_view <ns>::<fn>()` returning them (followed by a NUL byte that is
#   not part of the view). Rebuilt when the file changes.
function(ovx_embed target)
  cmake_parse_arguments(ARG "" "NAMESPACE;FUNCTION;FILE" "" ${ARGN})
  string(MAKE_C_IDENTIFIER "${ARG_NAMESPACE}_${ARG_FUNCTION}" id)
  set(sym "ovx_embed_${id}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${id}.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT "// Generated: the bytes of ${ARG_FILE}.
#include <cstddef>
#include <string_view>
__asm__(\".section .rodata\\n\"
        \".balign 16\\n\"
        \".global ${sym}\\n\"
        \"${sym}:\\n\"
        \".incbin \\\"${ARG_FILE}\\\"\\n\"
        \".global ${sym}_end\\n\"
        \"${sym}_end:\\n\"
        \".byte 0\\n\"
        \".previous\\n\");
extern \"C\" const char ${sym}[];
extern \"C\" const char ${sym}_end[];
namespace ${ARG_NAMESPACE} {
std::string_view ${ARG_FUNCTION}() {
    return std::string_view(${sym}, static_cast<std::size_t>(${sym}_end - ${sym}));
}
}
" @ONLY)
  target_sources(${target} PRIVATE ${out})
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS ${ARG_FILE})
endfunction()
