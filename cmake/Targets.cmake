# Helpers that keep the top-level list short: sources are found by folder, so adding a file to a
# module needs no edit here (CONFIGURE_DEPENDS re-globs when files appear).

function(brightlake_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# One GoogleTest program per test folder; every test in it carries the folder's CTest label.
function(brightlake_test_suite name dir label lib)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*_test.cpp")
  if(NOT found)
    return()
  endif()
  file(GLOB_RECURSE helpers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/support/*.cpp")
  add_executable(${name} ${found} ${helpers})
  target_link_libraries(${name} PRIVATE ${lib} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    BRIGHTLAKE_SOURCE_RESOURCES="${BRIGHTLAKE_SOURCE_RESOURCES}"
    BRIGHTLAKE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label}
               ENVIRONMENT "BRIGHTLAKE_RESOURCES_DIR=${BRIGHTLAKE_SOURCE_RESOURCES}")
endfunction()

# Every bench/<area>_bench.cpp becomes the program <area>_bench; `bench` builds and runs them all.
function(brightlake_benchmarks)
  file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*_bench.cpp")
  set(runs)
  foreach(src ${found})
    get_filename_component(prog ${src} NAME_WE)
    add_executable(${prog} ${src})
    target_link_libraries(${prog} PRIVATE game benchmark::benchmark SQLite::SQLite3 PkgConfig::BULLET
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
