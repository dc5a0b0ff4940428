# The short fuzzing run of every submission: each libFuzzer harness of
# fuzz/ for a few seconds (about a minute for all of them), built with
# clang in a tree of its own (fuzz/run.sh). Registered where clang and its
# fuzzer runtime are installed, and not in the sanitizer build: the
# harnesses carry AddressSanitizer and UndefinedBehaviorSanitizer
# themselves. `make fuzz` runs the same harnesses for longer.
if(NOT BOOLSPLIT_SANITIZE AND NOT BOOLSPLIT_TSAN)
  find_program(BOOLSPLIT_FUZZ_CXX NAMES clang++-14 clang++)
  if(BOOLSPLIT_FUZZ_CXX AND NOT DEFINED BOOLSPLIT_FUZZ_RUNTIME)
    set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzz_probe)
    file(MAKE_DIRECTORY ${probe_dir})
    file(WRITE ${probe_dir}/probe.cpp
         "#include <cstddef>\n#include <cstdint>\n"
         "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
    execute_process(
      COMMAND ${BOOLSPLIT_FUZZ_CXX} -fsanitize=fuzzer,address,undefined ${probe_dir}/probe.cpp
              -o ${probe_dir}/probe
      RESULT_VARIABLE probe_status OUTPUT_QUIET ERROR_QUIET)
    if(probe_status EQUAL 0)
      set(BOOLSPLIT_FUZZ_RUNTIME ON CACHE INTERNAL "clang can build libFuzzer programs")
    else()
      set(BOOLSPLIT_FUZZ_RUNTIME OFF CACHE INTERNAL "clang can build libFuzzer programs")
    endif()
  endif()
  if(BOOLSPLIT_FUZZ_CXX AND BOOLSPLIT_FUZZ_RUNTIME)
    add_test(NAME fuzz_short
             COMMAND ${PROJECT_SOURCE_DIR}/fuzz/run.sh --build ${CMAKE_BINARY_DIR}/fuzz
                     --seconds 3 --cxx ${BOOLSPLIT_FUZZ_CXX})
    set_tests_properties(fuzz_short PROPERTIES TIMEOUT 900)
  else()
    message(STATUS "fuzz_short not registered: clang++ with the libFuzzer runtime not found "
                   "(apt-get install clang libclang-rt-14-dev)")
  endif()
endif()
