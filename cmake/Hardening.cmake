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
# cf-protection is x86's; on arm64 the same guard is branch protection.
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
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
