# The X11 and the Wayland hosts are modules of their own (x11.so, wayland.so), loaded by the
# program only when that host is tried: the program itself needs only the C library, libm, libdrm
# and xkbcommon, so that a start on the console loads none of the desktops' libraries.
#
# One runtime in the process: a module carries only its own host's code and binds, as it is
# loaded, to the program's runtime (its exit signals, its error lines) and to the program's C++
# runtime, which the program links in (DISPLAYTEST_STATIC_CXX_RUNTIME) and exports for its modules
# (the unwinder stays the shared libgcc_s, one for the program and its modules):
# after the modules are linked, the symbols they leave to the program are listed, and the program
# is linked with each of them pulled in and exported (host-module-exports.ld and .list), no more.
# Where the C++ runtime is the shared one (the sanitizers' builds), the modules link it too.
include(GNUInstallDirs)

# Where an install puts the modules, and where the program looks for them: relative to its own
# folder, so that the installed tree can be moved (and a DESTDIR or a --prefix changes nothing).
# On a multiarch system (Debian) they are the architecture's private files, in its library folder
# whatever the prefix: /usr/lib/<triplet>/displaytest in the package, as Debian keeps them, and
# where CPack's package asks for no ldconfig run (which it does for /usr/lib/<package>).
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
    set(host_module_default lib/${CMAKE_LIBRARY_ARCHITECTURE}/displaytest)
else()
    set(host_module_default ${CMAKE_INSTALL_LIBDIR}/displaytest)
endif()
set(DISPLAYTEST_HOST_MODULE_DESTINATION ${host_module_default} CACHE STRING
    "Where the X11 and Wayland hosts are installed, relative to the prefix")
cmake_path(ABSOLUTE_PATH DISPLAYTEST_HOST_MODULE_DESTINATION BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
    OUTPUT_VARIABLE host_module_folder)
cmake_path(RELATIVE_PATH host_module_folder BASE_DIRECTORY ${CMAKE_INSTALL_FULL_BINDIR}
    OUTPUT_VARIABLE DISPLAYTEST_INSTALLED_HOSTS)
# Beside the program in the build tree.
set(DISPLAYTEST_BUILT_HOSTS host-modules)
# What a module must have been built by to be loaded.
set(DISPLAYTEST_HOST_MODULE_BUILD "${PROJECT_VERSION} ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
if(DISPLAYTEST_LINKS_CXX_RUNTIME)
    string(APPEND DISPLAYTEST_HOST_MODULE_BUILD " static")
endif()
if(DISPLAYTEST_SANITIZE)
    string(APPEND DISPLAYTEST_HOST_MODULE_BUILD " sanitized")
endif()

# The module `name`.so of the host built as the static library `host` (which the unit tests link
# as it is), with `sources` (its entry point) and `libraries` (its platform's).
function(displaytest_add_host_module target name host)
    cmake_parse_arguments(PARSE_ARGV 3 module "" "" "SOURCES;LIBRARIES")
    # Its objects export nothing but the entry point: the rest is the module's own.
    set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    add_library(${target} MODULE ${module_SOURCES} $<TARGET_OBJECTS:${host}>)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${DISPLAYTEST_BUILT_HOSTS}
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_libraries(${target} PRIVATE displaytest_runtime_headers ${module_LIBRARIES})
    if(DISPLAYTEST_LINKS_CXX_RUNTIME)
        # No libstdc++: the program's (exported) is the one used; the unwinder is the shared
        # libgcc_s, the program's too.
        target_link_options(${target} PRIVATE -nodefaultlibs LINKER:--as-needed)
        target_link_libraries(${target} PRIVATE m c gcc_s gcc)
    endif()
    # Installed with the program (packaging/CMakeLists.txt).
    set_property(GLOBAL APPEND PROPERTY DISPLAYTEST_HOST_MODULES ${target})
endfunction()

# Links `program` with what the modules need of it (the runtime archives in `providers`, and the
# C++ runtime where it is linked in) pulled in and exported.
function(displaytest_export_to_host_modules program)
    cmake_parse_arguments(PARSE_ARGV 1 export "" "" "PROVIDERS")
    get_property(modules GLOBAL PROPERTY DISPLAYTEST_HOST_MODULES)
    set(provider_files)
    foreach(provider IN LISTS export_PROVIDERS)
        list(APPEND provider_files $<TARGET_FILE:${provider}>)
    endforeach()
    if(DISPLAYTEST_LINKS_CXX_RUNTIME)
        foreach(archive libstdc++.a)
            execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${archive} OUTPUT_VARIABLE path
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            if(NOT IS_ABSOLUTE "${path}")
                message(FATAL_ERROR "${CMAKE_CXX_COMPILER} finds no ${archive} to link the C++ runtime in")
            endif()
            list(APPEND provider_files ${path})
        endforeach()
    endif()
    set(module_files)
    foreach(module IN LISTS modules)
        list(APPEND module_files $<TARGET_FILE:${module}>)
    endforeach()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/host-module-exports.ld)
    set(list ${CMAKE_CURRENT_BINARY_DIR}/host-module-exports.list)
    add_custom_command(OUTPUT ${script} ${list}
        COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/host-module-exports.sh ${CMAKE_NM} ${script} ${list}
            ${module_files} -- ${provider_files}
        DEPENDS ${PROJECT_SOURCE_DIR}/cmake/host-module-exports.sh ${modules} ${export_PROVIDERS}
        COMMENT "Listing what the host modules bind to in the program"
        VERBATIM)
    add_custom_target(${program}_exports DEPENDS ${script} ${list})
    add_dependencies(${program} ${program}_exports)
    target_link_options(${program} PRIVATE LINKER:--dynamic-list=${list} ${script})
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${script} ${list})
endfunction()
