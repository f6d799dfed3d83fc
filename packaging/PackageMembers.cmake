# Run by CPack after it has written the packages (CPACK_PACKAGE_FILES). A .deb is an ar archive
# whose header records each member's mode, which CPack takes from the file it wrote under the
# umask; dpkg-deb itself always records 100644, and so does this, so that a package built under
# umask 077 has the same bytes as one built under 022.
find_program(DD_PROGRAM dd REQUIRED)
find_program(PRINTF_PROGRAM printf REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    file(SIZE "${package}" length)
    file(READ "${package}" magic LIMIT 8)
    if(NOT magic STREQUAL "!<arch>\n")
        message(FATAL_ERROR "${package} is not an ar archive")
    endif()
    # Each member: a 60-byte header (name 16, date 12, owner 6, group 6, mode 8, size 10, "`\n"),
    # then its data, padded to an even length.
    set(offset 8)
    while(offset LESS length)
        file(READ "${package}" header OFFSET ${offset} LIMIT 60)
        string(SUBSTRING "${header}" 48 10 size)
        string(STRIP "${size}" size)
        math(EXPR mode_offset "${offset} + 40")
        execute_process(COMMAND ${PRINTF_PROGRAM} "100644  "
            COMMAND ${DD_PROGRAM} of=${package} bs=1 seek=${mode_offset} conv=notrunc status=none
            COMMAND_ERROR_IS_FATAL ANY)
        math(EXPR offset "${offset} + 60 + ${size} + ${size} % 2")
    endwhile()
endforeach()
