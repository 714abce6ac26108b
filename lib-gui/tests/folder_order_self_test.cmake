# Checks the folder-order check itself: builds a small tree of lib_gui's folders in
# WORK_DIR, first with includes that keep the order (the check must pass), then with
# includes planted that run back up in every form a compiler follows (the check must
# fail, naming each of them by file and line, and nothing else).
#
#   cmake -DCHECK=<folder_order.cmake> -DWORK_DIR=<scratch folder> -P folder_order_self_test.cmake
#
# Registered as a test by lib-gui's CMakeLists.txt.

cmake_minimum_required(VERSION 3.25)

if(NOT CHECK OR NOT EXISTS "${CHECK}" OR NOT WORK_DIR)
  message(FATAL_ERROR "folder_order_self_test.cmake: give CHECK (the check's script) and WORK_DIR")
endif()

set(tree "${WORK_DIR}/lib_gui")
file(REMOVE_RECURSE "${WORK_DIR}")

function(put path text)
  file(WRITE "${tree}/${path}" "${text}")
endfunction()

function(run_check out_result out_output)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DGUI_SOURCES=${tree}" -P "${CHECK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

# The headers the includes name.
put(toolkit/widgets.hpp "#pragma once\n")
put(toolkit/text/shaper.hpp "#pragma once\n")
put(views/level_text.hpp "#pragma once\n")
put(views/dock/local.hpp "#pragma once\n")
put(reports/report.hpp "#pragma once\n")
put(editors/window.hpp "#pragma once\n")
put(plan/viewport/view_transform.hpp "#pragma once\n")
put(dock/pane.hpp "#pragma once\n")

# Includes that keep the order: the folder's own files by a relative name, lower
# folders by every form, headers of other libraries and of the system, and a
# subfolder of views/ that shares a later folder's name.
put(toolkit/text/shaper.cpp "#include \"shaper.hpp\"\n#include \"../widgets.hpp\"\n#include <vector>\n")
put(views/level_text.cpp
    "#include \"level_text.hpp\"\n#include \"dock/local.hpp\"\n#include \"../toolkit/widgets.hpp\"\n\
#include \"lib_gui/toolkit/text/shaper.hpp\"\n#include \"lib_model/keys.hpp\" // a [note; of sorts\n")
put(reports/report.inl "#include <lib_gui/views/level_text.hpp>\n#include \"../../lib_gui/toolkit/widgets.hpp\"\n")
put(plan/viewport/view_transform.cpp "#include \"../../editors/window.hpp\"\n#include \"lib_gui/reports/report.hpp\"\n")
put(dock/pane.cc "#include \"lib_gui/plan/viewport/view_transform.hpp\"\n#include \"../editors/window.hpp\"\n")

run_check(result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The folder-order check failed on a tree that keeps the order:\n${output}")
endif()

# Includes that run back up, one form each: relative from views/ into plan/, a
# "lib_gui/…" include in an inline part and in a C header, an angled one, a relative
# one through the root's name, one from a subfolder two levels down, one of a header
# that does not exist, one after a comment that opens a bracket, one on a first line
# behind a byte-order mark, and a folder that is not in the order.
put(views/relative.cpp "#include \"level_text.hpp\"\n\n#include \"../plan/viewport/view_transform.hpp\"\n")
put(views/part.inl "// An inline part.\n#pragma once\n#include \"lib_gui/dock/pane.hpp\"\n")
put(views/legacy.h "#pragma once\n#include \"lib_gui/reports/report.hpp\"\n")
put(reports/angled.hh "#pragma once\n#  include <lib_gui/editors/window.hpp>\n")
put(editors/through_root.cxx "#include \"window.hpp\"\n#include \"../../lib_gui/plan/viewport/view_transform.hpp\"\n")
put(toolkit/text/deep.ipp "#include \"shaper.hpp\"\n#include \"../../views/level_text.hpp\"\n")
put(plan/missing.tpp "#include \"lib_gui/dock/gone.hpp\"\n")
put(reports/bracket.cpp "#include \"report.hpp\" // see [1\n#include \"lib_gui/plan/viewport/view_transform.hpp\"\n")
put(extra/stray.hpp "#pragma once\n")
string(ASCII 239 187 191 byte_order_mark)
put(editors/marked.hpp "${byte_order_mark}#include \"lib_gui/dock/pane.hpp\"\n")

set(expected
    "views/relative.cpp:3: #include \"../plan/viewport/view_transform.hpp\": reaches plan/viewport/view_transform.hpp"
    "views/part.inl:3: #include \"lib_gui/dock/pane.hpp\": reaches dock/pane.hpp"
    "views/legacy.h:2: #include \"lib_gui/reports/report.hpp\": reaches reports/report.hpp"
    "reports/angled.hh:2: #  include <lib_gui/editors/window.hpp>: reaches editors/window.hpp"
    "editors/through_root.cxx:2: #include \"../../lib_gui/plan/viewport/view_transform.hpp\": reaches plan/viewport/view_transform.hpp"
    "toolkit/text/deep.ipp:2: #include \"../../views/level_text.hpp\": reaches views/level_text.hpp"
    "plan/missing.tpp:1: #include \"lib_gui/dock/gone.hpp\": reaches dock/gone.hpp"
    "reports/bracket.cpp:2: #include \"lib_gui/plan/viewport/view_transform.hpp\": reaches plan/viewport/view_transform.hpp"
    "editors/marked.hpp:1: #include \"lib_gui/dock/pane.hpp\": reaches dock/pane.hpp"
    "lib_gui/extra: not a folder of the order")
list(LENGTH expected expected_count)

run_check(result output)
set(missing "")
if(result EQUAL 0)
  string(APPEND missing "the check passed\n")
endif()
foreach(fault IN LISTS expected)
  string(FIND "${output}" "${fault}" at)
  if(at EQUAL -1)
    string(APPEND missing "not reported: ${fault}\n")
  endif()
endforeach()
string(FIND "${output}" "${expected_count} include(s) or folder(s) out of order" at)
if(at EQUAL -1)
  string(APPEND missing "not exactly ${expected_count} faults\n")
endif()
if(NOT missing STREQUAL "")
  message(FATAL_ERROR "The folder-order check missed planted faults:\n${missing}Its output:\n${output}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "The folder-order check finds all ${expected_count} planted faults")
