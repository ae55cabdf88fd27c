# Reproduce checks: the generated files committed under resources/ are exactly what their generator
# writes today. Each check runs the generator with its output pointed at an empty folder of the
# build tree and compares every file it wrote, byte for byte, with the committed one; a folder the
# generator owns whole (OWNS) must also hold no committed file it no longer writes.
#
#   brightlake_reproduce_check(NAME sfx EXPECTED clips OWNS "*.wav"
#                              COMMAND $<TARGET_FILE:brightlake-sfx> @OUT@)
#
# EXPECTED is the folder under resources/ that the output mirrors; @OUT@ in COMMAND stands for the
# empty output folder. The test runs this file in script mode (below), so it needs only CMake.
function(brightlake_reproduce_check)
  cmake_parse_arguments(arg "" "NAME;EXPECTED" "OWNS;COMMAND" ${ARGN})
  set(out "${CMAKE_BINARY_DIR}/reproduce/${arg_NAME}")
  set(expected "${BRIGHTLAKE_SOURCE_RESOURCES}")
  if(arg_EXPECTED)
    set(expected "${expected}/${arg_EXPECTED}")
  endif()
  list(TRANSFORM arg_COMMAND REPLACE "@OUT@" "${out}")
  add_test(NAME ${arg_NAME}.reproduce
           COMMAND ${CMAKE_COMMAND} "-DOUT=${out}" "-DEXPECTED=${expected}" "-DOWNS=${arg_OWNS}"
                   -P "${CMAKE_SOURCE_DIR}/cmake/Reproduce.cmake" -- ${arg_COMMAND})
  set_tests_properties(${arg_NAME}.reproduce PROPERTIES LABELS unit)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# ---- script mode: cmake -DOUT=... -DEXPECTED=... [-DOWNS=globs] -P Reproduce.cmake -- command... ----
cmake_policy(VERSION 3.25)
set(command)
set(seen_dashes OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(seen_dashes)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(seen_dashes ON)
  endif()
endforeach()
if(NOT command OR NOT OUT OR NOT EXPECTED)
  message(FATAL_ERROR "usage: cmake -DOUT=DIR -DEXPECTED=DIR [-DOWNS=GLOBS] -P Reproduce.cmake -- COMMAND...")
endif()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "reproduce: the generator failed (${status}):\n${output}")
endif()

file(GLOB_RECURSE written RELATIVE "${OUT}" "${OUT}/*")
if(NOT written)
  message(FATAL_ERROR "reproduce: the generator wrote nothing under ${OUT}:\n${output}")
endif()
set(problems)
foreach(file ${written})
  if(NOT EXISTS "${EXPECTED}/${file}")
    list(APPEND problems "not committed: ${file}")
  else()
    file(SHA256 "${OUT}/${file}" made)
    file(SHA256 "${EXPECTED}/${file}" committed)
    if(NOT made STREQUAL committed)
      list(APPEND problems "differs: ${file}")
    endif()
  endif()
endforeach()
foreach(glob ${OWNS})
  file(GLOB_RECURSE owned RELATIVE "${EXPECTED}" "${EXPECTED}/${glob}")
  foreach(file ${owned})
    if(NOT file IN_LIST written)
      list(APPEND problems "committed but no longer generated: ${file}")
    endif()
  endforeach()
endforeach()

list(LENGTH written count)
if(problems)
  list(JOIN problems "\n  " listed)
  message(FATAL_ERROR "reproduce: ${EXPECTED} does not hold what the generator writes "
                      "(${count} files compared; the output is in ${OUT}):\n  ${listed}\n"
                      "Run the generator on resources/ and commit the result, or mend the generator.")
endif()
message(STATUS "reproduce: ${count} files match ${EXPECTED}")
