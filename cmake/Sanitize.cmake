# DISPLAYTEST_SANITIZE: everything, tests included, is built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Any fault ends the process with status 86, so that a test
# expecting status 0 or 1 cannot mistake it for the program's own answer.
set(displaytest_sanitize_flags
    -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=undefined,float-cast-overflow
    -fno-omit-frame-pointer)
add_compile_options(${displaytest_sanitize_flags})
# GCC's flow analysis is thrown by the sanitizers' instrumentation (its manual says so of
# -Wmaybe-uninitialized): GCC 12 then sees std::regex's own members as maybe unset. The normal
# build keeps the warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
endif()
# For the few tests whose bounds must leave room for the sanitizers' own memory.
add_compile_definitions(DISPLAYTEST_SANITIZED)
add_link_options(${displaytest_sanitize_flags})

# The sanitizers' default options and suppressions, compiled into each executable, so that
# ctest, a test's child process and a run by hand all behave alike with no environment to set,
# and a run as another user (the compositor tests' test user) needs no access to this tree.
function(displaytest_suppressions file out)
    file(STRINGS ${file} entries REGEX "^[^#]")
    list(JOIN entries "\\n" joined)
    set(${out} "${joined}" PARENT_SCOPE)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()
displaytest_suppressions(${CMAKE_CURRENT_LIST_DIR}/lsan-system-libraries.supp displaytest_lsan_suppressions)
displaytest_suppressions(${CMAKE_CURRENT_LIST_DIR}/asan-system-libraries.supp displaytest_asan_suppressions)
configure_file(${CMAKE_CURRENT_LIST_DIR}/SanitizerOptions.cpp.in
    ${PROJECT_BINARY_DIR}/SanitizerOptions.cpp @ONLY)

# Adds the options to every executable defined in dir and below it.
function(displaytest_add_sanitizer_options dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/SanitizerOptions.cpp)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        displaytest_add_sanitizer_options(${subdir})
    endforeach()
endfunction()
