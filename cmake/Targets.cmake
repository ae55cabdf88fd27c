# Helpers that keep the top-level list short: sources are found by folder, so adding a file to a
# module needs no edit here (CONFIGURE_DEPENDS re-globs when files appear).

function(brightlake_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Publishes a target's headers through links under <build>/include/<target>/, mirroring their paths
# in the tree, and puts only that folder on the target's include path (scope PUBLIC or INTERFACE).
# Each item is a header or a folder, relative to the source root: "engine/core/Log.h", "protocol".
# A target that links only such targets cannot include any other header of the tree.
function(brightlake_stage_headers target scope)
  set(staged "${CMAKE_BINARY_DIR}/include/${target}")
  foreach(item ${ARGN})
    get_filename_component(parent "${staged}/${item}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    set(link "${staged}/${item}")
    if(IS_SYMLINK "${link}")
      file(READ_SYMLINK "${link}" points_to)
      if(points_to STREQUAL "${CMAKE_SOURCE_DIR}/${item}")
        continue()
      endif()
      file(REMOVE "${link}")
    endif()
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${item}" "${link}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} "${staged}")
endfunction()

# The helpers every test program may use (tests/support/*.cpp), as one static library so that a
# program only links the helpers it calls; none while the folder holds no source.
function(brightlake_test_support out)
  file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/support/*.cpp")
  if(found AND NOT TARGET test_support)
    add_library(test_support STATIC ${found})
    target_include_directories(test_support PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(test_support PRIVATE game GTest::gtest GTest::gmock)
    target_compile_definitions(test_support PRIVATE BRIGHTLAKE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
  if(TARGET test_support)
    set(${out} test_support PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# One GoogleTest program per test folder; every test in it carries the folder's CTest label.
# Tests may include any header of the tree (tests/<folder>/support/ for one); the layering rules
# hold for the libraries they test.
function(brightlake_test_suite name dir label lib)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*_test.cpp")
  if(NOT found)
    return()
  endif()
  file(GLOB_RECURSE helpers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/support/*.cpp")
  brightlake_test_support(shared)
  add_executable(${name} ${found} ${helpers})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${lib} ${shared} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    BRIGHTLAKE_SOURCE_RESOURCES="${BRIGHTLAKE_SOURCE_RESOURCES}"
    BRIGHTLAKE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # GCC's sanitizer runtime (up to GCC 13) may take a dynamic TLS block of a loaded library (the GL
  # driver's) for one with an old glibc header, by the block's offset in its page alone, and its
  # leak check then dies reading a made-up range: "Tracer caught signal 11" after a test that passed,
  # or not, as the memory layout falls. Not intercepting __tls_get_addr avoids it; the leak check
  # still scans every thread's stack and static TLS. Appended, so the caller's ASAN_OPTIONS stay.
  set(sanitizer_env)
  if(BRIGHTLAKE_SANITIZE)
    set(sanitizer_env ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=path_list_append:intercept_tls_get_addr=0")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label}
               ENVIRONMENT "BRIGHTLAKE_RESOURCES_DIR=${BRIGHTLAKE_SOURCE_RESOURCES}"
               ${sanitizer_env})
endfunction()

# Every bench/<area>_bench.cpp becomes the program <area>_bench; `bench` builds and runs them all.
function(brightlake_benchmarks)
  file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*_bench.cpp")
  set(runs)
  foreach(src ${found})
    get_filename_component(prog ${src} NAME_WE)
    add_executable(${prog} ${src})
    target_link_libraries(${prog} PRIVATE game benchmark::benchmark SQLite::SQLite3 PostgreSQL::PostgreSQL PkgConfig::BULLET
                          PkgConfig::SDL2 PkgConfig::GLESV2 PkgConfig::EGL)
    target_compile_definitions(${prog} PRIVATE BRIGHTLAKE_SOURCE_RESOURCES="${BRIGHTLAKE_SOURCE_RESOURCES}")
    list(APPEND runs COMMAND $<TARGET_FILE:${prog}> --benchmark_counters_tabular=true)
  endforeach()
  if(runs)
    add_custom_target(bench ${runs} USES_TERMINAL
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      COMMENT "Running every benchmark (Release figures are the ones worth quoting)")
  endif()
endfunction()
