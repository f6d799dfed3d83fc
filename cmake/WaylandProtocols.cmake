# C glue for Wayland protocols, written by wayland-scanner into the build tree.
# wayland_protocol_glue(<variable> <output dir> <xml>...): sets <variable> to the headers and
# sources made, to be listed in a target that adds <output dir> to its include directories.
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

function(wayland_protocol_glue variable output_dir)
    file(MAKE_DIRECTORY ${output_dir})
    set(sources)
    foreach(xml IN LISTS ARGN)
        get_filename_component(name ${xml} NAME_WE)
        add_custom_command(
            OUTPUT ${output_dir}/${name}-client.h ${output_dir}/${name}.c
            COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${output_dir}/${name}-client.h
            COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${output_dir}/${name}.c
            DEPENDS ${xml}
            VERBATIM)
        list(APPEND sources ${output_dir}/${name}-client.h ${output_dir}/${name}.c)
    endforeach()
    set(${variable} ${sources} PARENT_SCOPE)
endfunction()
