# Helpers that give every library and test binary the same shape.
#
# ovx_library(<target> [SOURCES <files...>] [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#   A static library made of every .cpp under <folder>/src (or of the given sources,
#   for a folder that holds several libraries); headers live beside the sources and
#   are included as "<folder's library>/<file>.hpp".
#
# ovx_tests(<target> [DEPS <targets...>] [SOURCES <files...>])
#   One GoogleTest binary from <folder>/tests/*.cpp (or the given sources),
#   registered with CTest; each test case runs in its own process so that
#   process-wide state (the logger, once-only guards) starts fresh. Every test
#   binary links the test fakes and helpers (lib_utils_testing).

function(ovx_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

function(ovx_tests target)
  if(NOT OVX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} lib_utils_testing
                        GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
    PROPERTIES LABELS ${target})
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
