# The hardening Debian builds every package with (dpkg-buildflags with hardening=+all): a
# stack protector, stack clash and control-flow protection, fortified libc calls, a
# position-independent executable and a read-only GOT bound at start.
# DISPLAYTEST_HARDEN=OFF leaves all of it out.
option(DISPLAYTEST_HARDEN "Build with the hardening flags Debian's packages are built with" ON)
if(NOT DISPLAYTEST_HARDEN)
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-Wformat -Werror=format-security)
# Control-flow protection is -fcf-protection on x86 and branch protection on arm64, each asked
# for on its own processor only: a compiler may take the other's with no more than a warning
# (clang 14), and the C compiler that builds the protocol code may refuse it (GCC).
set(hardening_flags -fstack-protector-strong -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
    list(APPEND hardening_flags -fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    list(APPEND hardening_flags -mbranch-protection=standard)
endif()
foreach(flag IN LISTS hardening_flags)
    string(MAKE_C_IDENTIFIER "displaytest_has${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
        add_compile_options(${flag})
    endif()
endforeach()

check_linker_flag(CXX "-Wl,-z,relro,-z,now" displaytest_has_bindnow)
if(displaytest_has_bindnow)
    add_link_options(-Wl,-z,relro,-z,now)
endif()

# glibc fortifies only optimised code and warns without optimisation. AddressSanitizer checks
# the same calls itself and misses faults behind the fortified ones, so the sanitizer and fuzz
# builds go without. Flags that set it already (dpkg-buildflags' CPPFLAGS) are left alone.
if(NOT DISPLAYTEST_SANITIZE AND NOT DISPLAYTEST_FUZZ AND NOT "${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE")
    set(optimised_configs)
    foreach(config IN LISTS CMAKE_BUILD_TYPE CMAKE_CONFIGURATION_TYPES)
        string(TOUPPER "${config}" upper)
        if(" ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}} " MATCHES " -O([1-9sgz]|fast)? ")
            list(APPEND optimised_configs ${config})
        endif()
    endforeach()
    if(optimised_configs)
        list(JOIN optimised_configs "," optimised_configs)
        add_compile_definitions($<$<CONFIG:${optimised_configs}>:_FORTIFY_SOURCE=2>)
    endif()
endif()
