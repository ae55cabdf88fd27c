# The fuzz target of the server's query parser and router (fuzz/), built by clang as a project
# of its own because libFuzzer needs clang and the main build may use g++. Built with the rest
# and run by CTest for a bounded time under the label "backend"; skipped with a notice where
# clang or its fuzzer runtime is missing.
find_program(BRIGHTLAKE_CLANG NAMES clang clang-14)
find_program(BRIGHTLAKE_CLANGXX NAMES clang++ clang++-14)
set(BRIGHTLAKE_FUZZ_SECONDS 30 CACHE STRING "How long CTest runs each fuzz target")

set(fuzz_works OFF)
if(BRIGHTLAKE_CLANG AND BRIGHTLAKE_CLANGXX)
  set(probe_dir "${CMAKE_BINARY_DIR}/fuzz-probe")
  file(WRITE "${probe_dir}/probe.cpp"
       "#include <cstddef>\n#include <cstdint>\n"
       "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(COMMAND "${BRIGHTLAKE_CLANGXX}" -fsanitize=fuzzer,address probe.cpp -o probe
                  WORKING_DIRECTORY "${probe_dir}" RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(fuzz_works ON)
  endif()
endif()

if(NOT fuzz_works)
  message(STATUS "Fuzz targets: skipped (no clang with libFuzzer; install clang and libclang-rt-14-dev)")
  return()
endif()

include(ExternalProject)
set(fuzz_args -DCMAKE_C_COMPILER=${BRIGHTLAKE_CLANG} -DCMAKE_CXX_COMPILER=${BRIGHTLAKE_CLANGXX}
              -DCMAKE_BUILD_TYPE=Debug)
if(CCACHE_PROGRAM)
  list(APPEND fuzz_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM})
endif()
ExternalProject_Add(backend_fuzz
  SOURCE_DIR "${CMAKE_SOURCE_DIR}/fuzz"
  BINARY_DIR "${CMAKE_BINARY_DIR}/fuzz"
  CMAKE_ARGS ${fuzz_args}
  BUILD_ALWAYS ON  # Its own build knows what changed; this only asks it.
  INSTALL_COMMAND "")

add_test(NAME backend.fuzz.QueryDispatch
         COMMAND "${CMAKE_SOURCE_DIR}/fuzz/run-fuzz.sh" "${CMAKE_BINARY_DIR}/fuzz/query_dispatch_fuzz"
                 "${CMAKE_SOURCE_DIR}/fuzz/corpus/query_dispatch" "${CMAKE_SOURCE_DIR}/fuzz/query_dispatch.dict"
                 "${CMAKE_BINARY_DIR}/fuzz/artifacts" ${BRIGHTLAKE_FUZZ_SECONDS})
set_tests_properties(backend.fuzz.QueryDispatch PROPERTIES LABELS backend TIMEOUT 300)

add_test(NAME game.fuzz.BridgeMessage
         COMMAND "${CMAKE_SOURCE_DIR}/fuzz/run-fuzz.sh" "${CMAKE_BINARY_DIR}/fuzz/bridge_message_fuzz"
                 "${CMAKE_SOURCE_DIR}/fuzz/corpus/bridge_message" "${CMAKE_SOURCE_DIR}/fuzz/bridge_message.dict"
                 "${CMAKE_BINARY_DIR}/fuzz/artifacts" 20)
set_tests_properties(game.fuzz.BridgeMessage PROPERTIES LABELS fuzz TIMEOUT 300)
