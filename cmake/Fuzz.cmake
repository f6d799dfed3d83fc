# DISPLAYTEST_FUZZ: a clang build in which every library carries libFuzzer's coverage
# instrumentation, and tests/fuzz builds the fuzzer (tools/fuzz.sh makes this build).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "DISPLAYTEST_FUZZ needs clang (tools/fuzz.sh configures it)")
endif()
if(NOT DISPLAYTEST_TESTS)
    message(FATAL_ERROR "DISPLAYTEST_FUZZ needs DISPLAYTEST_TESTS=ON: the fuzzer is in tests/fuzz")
endif()
add_compile_options(-fsanitize=fuzzer-no-link)
