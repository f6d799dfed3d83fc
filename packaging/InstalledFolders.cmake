# Gives the folders an install makes the mode 0755, whatever the umask: CMake makes them with
# mkdir(), which the umask trims, and under umask 077 a folder such as share/doc/displaytest
# would be closed to every user but its owner. Only folders the install itself made are
# changed; one that was there before (such as /usr/local/share, group-writable on Debian) keeps
# its mode.
# Included by the install script: first with DISPLAYTEST_FOLDERS set to the folders the install
# will put files in (relative to the prefix, or absolute), before anything is installed, to note
# which of them and their parents are missing; then again with DISPLAYTEST_FOLDERS_NOTED set,
# after everything is installed, to open those.
set(_root "$ENV{DESTDIR}")
if(NOT DEFINED DISPLAYTEST_FOLDERS_NOTED)
    set(DISPLAYTEST_NEW_FOLDERS "")
    foreach(folder IN LISTS DISPLAYTEST_FOLDERS)
        if(NOT IS_ABSOLUTE "${folder}")
            set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
        endif()
        set(folder "${_root}${folder}")
        while(NOT EXISTS "${folder}")
            list(APPEND DISPLAYTEST_NEW_FOLDERS "${folder}")
            get_filename_component(folder "${folder}" DIRECTORY)
        endwhile()
    endforeach()
    list(REMOVE_DUPLICATES DISPLAYTEST_NEW_FOLDERS)
    set(DISPLAYTEST_FOLDERS_NOTED TRUE)
else()
    foreach(folder IN LISTS DISPLAYTEST_NEW_FOLDERS)
        if(IS_DIRECTORY "${folder}")
            file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                WORLD_READ WORLD_EXECUTE)
        endif()
    endforeach()
    unset(DISPLAYTEST_FOLDERS_NOTED)
endif()
