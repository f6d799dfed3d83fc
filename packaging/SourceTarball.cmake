# Writes the source tarball: the files git tracks at the checked-out commit, each under NAME/,
# dated as that commit (git archive), gzipped with no name or time of its own, so that one
# commit always gives the same bytes. Changes not committed are left out, and said to be.
# Usage: cmake -DSOURCE_DIR=... -DNAME=displaytest-X.Y.Z -DOUTPUT=.../NAME.tar.gz -P SourceTarball.cmake
foreach(required SOURCE_DIR NAME OUTPUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "SourceTarball.cmake needs -D${required}=...")
    endif()
endforeach()

find_program(GIT_PROGRAM git)
find_program(GZIP_PROGRAM gzip REQUIRED)
if(NOT GIT_PROGRAM)
    message(FATAL_ERROR "The source tarball is made from a git clone, and git is not installed")
endif()
execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT top STREQUAL SOURCE_DIR)
    message(FATAL_ERROR "The source tarball is made from a git clone, and ${SOURCE_DIR} is not one")
endif()
execute_process(COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changed COMMAND_ERROR_IS_FATAL ANY)
if(NOT changed STREQUAL "")
    message(WARNING "Changes not committed are not in the tarball:\n${changed}")
endif()

execute_process(
    COMMAND ${GIT_PROGRAM} -C ${SOURCE_DIR} archive --format=tar --prefix=${NAME}/ HEAD
    COMMAND ${GZIP_PROGRAM} -9 -n
    OUTPUT_FILE ${OUTPUT}.part
    RESULTS_VARIABLE statuses)
if(NOT statuses STREQUAL "0;0")
    file(REMOVE ${OUTPUT}.part)
    message(FATAL_ERROR "git archive could not write the source tarball (${statuses})")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
message(STATUS "Source tarball: ${OUTPUT}")
