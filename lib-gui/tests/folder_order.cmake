# The folders of lib-gui/src/lib_gui/ depend one way, from the bottom:
#
#   toolkit < views < reports < editors < plan < dock
#
# A file may include the headers of its own folder and of the folders before it, never
# one of a folder after it. This check reads every file of the tree, whatever its kind
# (sources, headers, inline and template parts), resolves each of its includes to the
# file it names and that file's folder, and fails on each include that runs back up,
# naming the file, the line and the rule; a folder that is not in the order fails too
# (a new folder takes its place in the list first).
#
# An include is resolved as the compiler finds it: a quoted one against the including
# file's folder first, then against the lib_gui root, and a "lib_gui/…" one against the
# root (so "../plan/x.hpp", "../../lib_gui/plan/x.hpp" and "lib_gui/plan/x.hpp" all
# reach plan/); an angled one against the last two. The first place where the file
# exists is the one judged; an include that exists nowhere is judged at every place it
# would land inside the tree.
#
#   cmake -DGUI_SOURCES=<lib-gui/src/lib_gui> -P folder_order.cmake
#
# Registered as a test by lib-gui's CMakeLists.txt, and checked itself on a small tree
# with planted faults (folder_order_self_test.cmake).

cmake_minimum_required(VERSION 3.25)

set(order toolkit views reports editors plan dock)

if(NOT GUI_SOURCES OR NOT IS_DIRECTORY "${GUI_SOURCES}")
  message(FATAL_ERROR "folder_order.cmake: GUI_SOURCES must name lib-gui/src/lib_gui (given: '${GUI_SOURCES}')")
endif()

file(REAL_PATH "${GUI_SOURCES}" root)

string(REPLACE ";" " < " order_text "${order}")
# The faults, one a line (a text rather than a list, so that no character of a shown
# include can cut one in two), and their number.
set(faults "")
set(fault_count 0)
function(add_fault text)
  string(APPEND faults "${text}\n")
  math(EXPR fault_count "${fault_count} + 1")
  set(faults "${faults}" PARENT_SCOPE)
  set(fault_count ${fault_count} PARENT_SCOPE)
endfunction()

file(GLOB entries LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
list(SORT entries)
foreach(entry ${entries})
  if(NOT entry IN_LIST order)
    add_fault("${root}/${entry}: not a folder of the order ${order_text}")
  endif()
endforeach()

# Characters that would cut or join a CMake list of the file's lines stand in as
# control characters while the lines are split, and are put back for the report.
string(ASCII 1 stand_semicolon)
string(ASCII 2 stand_backslash)
string(ASCII 3 stand_open)
string(ASCII 4 stand_close)
string(ASCII 239 187 191 byte_order_mark)
function(restore_line text out)
  string(REPLACE "${stand_semicolon}" ";" text "${text}")
  string(REPLACE "${stand_backslash}" "\\" text "${text}")
  string(REPLACE "${stand_open}" "[" text "${text}")
  string(REPLACE "${stand_close}" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The folder of the tree a path lies in ("" when it lies outside every folder).
function(folder_of path out)
  set(folder "")
  string(LENGTH "${root}/" root_length)
  string(SUBSTRING "${path}/" 0 ${root_length} head)
  if(head STREQUAL "${root}/")
    string(SUBSTRING "${path}" ${root_length} -1 inside)
    string(FIND "${inside}" "/" slash)
    if(slash GREATER 0)
      string(SUBSTRING "${inside}" 0 ${slash} folder)
    endif()
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# The places an include reaches, as "<folder>|<path inside the tree>" items: the first
# place where the named file exists, or, when it exists nowhere, every place inside
# the tree where it would be.
function(include_targets including_dir delimiter name out)
  # The places to look, in order: folders and the name as seen from each.
  set(bases "")
  set(names "")
  if(delimiter STREQUAL "\"")
    list(APPEND bases "${including_dir}")
    list(APPEND names "${name}")
  endif()
  list(APPEND bases "${root}")
  list(APPEND names "${name}")
  # "lib_gui/…" names the root itself (the include path holds the folder above it).
  if(name MATCHES "^lib_gui/(.+)$")
    list(APPEND bases "${root}")
    list(APPEND names "${CMAKE_MATCH_1}")
  endif()
  set(places "")
  foreach(base name IN ZIP_LISTS bases names)
    cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY "${base}" NORMALIZE OUTPUT_VARIABLE place)
    if(EXISTS "${place}" AND NOT IS_DIRECTORY "${place}")
      file(REAL_PATH "${place}" place)
      set(places "${place}")
      break()
    endif()
    list(APPEND places "${place}")
  endforeach()
  set(targets "")
  foreach(place ${places})
    folder_of("${place}" folder)
    if(NOT folder STREQUAL "")
      file(RELATIVE_PATH shown "${root}" "${place}")
      list(APPEND targets "${folder}|${shown}")
    endif()
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

set(include_pattern "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")

list(LENGTH order folder_count)
math(EXPR last "${folder_count} - 1")
foreach(rank RANGE ${last})
  list(GET order ${rank} folder)
  math(EXPR next "${rank} + 1")
  # The folders this one must not include: those after it.
  set(higher "")
  if(next LESS folder_count)
    list(SUBLIST order ${next} -1 higher)
  endif()
  if(NOT higher)
    continue()
  endif()
  list(SUBLIST order 0 ${next} allowed)
  string(REPLACE ";" ", " allowed_text "${allowed}")
  file(GLOB_RECURSE files "${root}/${folder}/*")
  list(SORT files)
  foreach(file ${files})
    file(READ "${file}" content)
    if(NOT content MATCHES "#[ \t]*include")
      continue()
    endif()
    cmake_path(GET file PARENT_PATH including_dir)
    # A byte-order mark before the first line does not hide an include there.
    string(FIND "${content}" "${byte_order_mark}" mark_at)
    if(mark_at EQUAL 0)
      string(SUBSTRING "${content}" 3 -1 content)
    endif()
    string(REPLACE "\\" "${stand_backslash}" content "${content}")
    string(REPLACE ";" "${stand_semicolon}" content "${content}")
    string(REPLACE "[" "${stand_open}" content "${content}")
    string(REPLACE "]" "${stand_close}" content "${content}")
    # The include lines, each with the newline before it (none for the first line).
    string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[^\n]*" include_lines "${content}")
    set(searched_from 0)
    foreach(raw IN LISTS include_lines)
      string(REGEX REPLACE "^\n" "" line "${raw}")
      if(NOT line MATCHES "${include_pattern}")
        continue()
      endif()
      set(delimiter "${CMAKE_MATCH_1}")
      restore_line("${CMAKE_MATCH_2}" name)
      include_targets("${including_dir}" "${delimiter}" "${name}" targets)
      set(reported FALSE)
      foreach(target ${targets})
        string(REPLACE "|" ";" target "${target}")
        list(GET target 0 target_folder)
        list(GET target 1 target_path)
        if(NOT target_folder IN_LIST higher)
          continue()
        endif()
        if(NOT reported)
          # The line number: the newlines before the include's first place after the
          # last one reported.
          string(SUBSTRING "${content}" ${searched_from} -1 rest)
          string(FIND "${rest}" "${raw}" at)
          math(EXPR at "${searched_from} + ${at}")
          string(SUBSTRING "${content}" 0 ${at} before)
          string(REGEX MATCHALL "\n" newlines "${before}")
          list(LENGTH newlines line_number)
          if(raw MATCHES "^\n")
            math(EXPR line_number "${line_number} + 2")
          else()
            math(EXPR line_number "${line_number} + 1")
          endif()
          string(LENGTH "${raw}" length)
          math(EXPR searched_from "${at} + ${length}")
          restore_line("${line}" shown)
          string(STRIP "${shown}" shown)
          set(reported TRUE)
        endif()
        add_fault("${file}:${line_number}: ${shown}: reaches ${target_path}, but ${folder}/ may include only ${allowed_text} (the order is ${order_text})")
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(fault_count GREATER 0)
  message("${faults}")
  message(FATAL_ERROR "lib-gui folder order: ${fault_count} include(s) or folder(s) out of order")
endif()
message(STATUS "lib-gui folder order holds: ${order_text}")
