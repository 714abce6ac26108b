# The folders of lib-gui/src/lib_gui/ depend one way, from the bottom:
#
#   toolkit < views < reports < editors < plan < dock
#
# A file may include the headers of its own folder and of the folders before it, never
# one of a folder after it. This check reads every source and header and fails on each
# include that runs back up, naming the file, the line and the rule; a folder that is
# not in the order fails too (a new folder takes its place in the list first).
#
#   cmake -DGUI_SOURCES=<lib-gui/src/lib_gui> -P folder_order.cmake
#
# Registered as a test by lib-gui's CMakeLists.txt.

cmake_minimum_required(VERSION 3.25)

set(order toolkit views reports editors plan dock)

if(NOT GUI_SOURCES OR NOT IS_DIRECTORY "${GUI_SOURCES}")
  message(FATAL_ERROR "folder_order.cmake: GUI_SOURCES must name lib-gui/src/lib_gui (given: '${GUI_SOURCES}')")
endif()

string(REPLACE ";" " < " order_text "${order}")
set(faults "")

file(GLOB entries LIST_DIRECTORIES true RELATIVE "${GUI_SOURCES}" "${GUI_SOURCES}/*")
foreach(entry ${entries})
  if(NOT entry IN_LIST order)
    list(APPEND faults "${GUI_SOURCES}/${entry}: not a folder of the order ${order_text}")
  endif()
endforeach()

set(include_pattern "^[ \t]*#[ \t]*include[ \t]*[\"<]lib_gui/([^/\">]+)/")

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
  list(SUBLIST order 0 ${next} allowed)
  string(REPLACE ";" ", " allowed_text "${allowed}")
  file(GLOB_RECURSE files "${GUI_SOURCES}/${folder}/*.hpp" "${GUI_SOURCES}/${folder}/*.cpp")
  list(SORT files)
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "${include_pattern}")
    set(searched_from 0)
    set(content "")
    foreach(line ${includes})
      string(REGEX MATCH "${include_pattern}" ignored "${line}")
      set(target "${CMAKE_MATCH_1}")
      if(NOT target IN_LIST higher)
        continue()
      endif()
      # The line number: the newlines before the include's first place after the last
      # one reported.
      if(content STREQUAL "")
        file(READ "${file}" content)
      endif()
      string(SUBSTRING "${content}" ${searched_from} -1 rest)
      string(FIND "${rest}" "${line}" at)
      math(EXPR at "${searched_from} + ${at}")
      string(SUBSTRING "${content}" 0 ${at} before)
      string(REGEX MATCHALL "\n" newlines "${before}")
      list(LENGTH newlines line_number)
      math(EXPR line_number "${line_number} + 1")
      string(LENGTH "${line}" length)
      math(EXPR searched_from "${at} + ${length}")
      string(STRIP "${line}" shown)
      list(APPEND faults
           "${file}:${line_number}: ${shown}: ${folder}/ may include only ${allowed_text} (the order is ${order_text})")
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  foreach(fault ${faults})
    message("${fault}")
  endforeach()
  message(FATAL_ERROR "lib-gui folder order: ${count} include(s) or folder(s) out of order")
endif()
message(STATUS "lib-gui folder order holds: ${order_text}")
