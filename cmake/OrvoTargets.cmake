# Helpers that make one target per source folder from the files found in it, so that
# adding a source file needs no edit of a CMakeLists.txt.

# orvo_header_view(out name folder [FILES files...])
# A folder in the build tree through which the headers of a source folder are reached by
# their path from the project root ("framework/core/Rect.h"). A target given the view as
# include directory sees those headers and no others; with FILES, only the files named.
# The view's path is returned in `out`.
function(orvo_header_view out name folder)
    cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
    set(view ${PROJECT_BINARY_DIR}/include/${name})
    if(ARG_FILES)
        file(MAKE_DIRECTORY ${view}/${relative})
        foreach(header ${ARG_FILES})
            get_filename_component(header_name ${header} NAME)
            file(CREATE_LINK ${header} ${view}/${relative}/${header_name} SYMBOLIC)
        endforeach()
    else()
        get_filename_component(parent ${view}/${relative} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${folder} ${view}/${relative} SYMBOLIC)
    endif()
    set(${out} ${view} PARENT_SCOPE)
endfunction()

# orvo_layer_library(name folder [DEPS targets...] [ONLY regex] [EXCEPT regex])
# A static library of every .cpp in the folder that sees its own headers and those of the
# targets it links, and nothing else of the project: an include of a layer it does not
# link fails to build. ONLY and EXCEPT pick the folder's files by name, so that one
# folder can hold two layers.
function(orvo_layer_library name folder)
    cmake_parse_arguments(ARG "" "ONLY;EXCEPT" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
    if(ARG_ONLY)
        list(FILTER sources INCLUDE REGEX "${ARG_ONLY}")
    endif()
    if(ARG_EXCEPT)
        list(FILTER sources EXCLUDE REGEX "${ARG_EXCEPT}")
    endif()
    orvo_header_view(view ${name} ${folder})
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${view})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# orvo_executables_per_subfolder(folder [DEPS targets...])
# One executable per subfolder, named after it, from the .cpp files inside.
function(orvo_executables_per_subfolder folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS "${folder}/*")
    foreach(child ${children})
        if(IS_DIRECTORY ${child})
            get_filename_component(exe ${child} NAME)
            file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${child}/*.cpp")
            if(sources)
                add_executable(${exe} ${sources})
                target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
                target_link_libraries(${exe} PRIVATE ${ARG_DEPS})
            endif()
        endif()
    endforeach()
endfunction()

# orvo_link_where_built(TARGETS targets... LIBRARIES libraries...)
# Links the libraries privately into each of the targets that the build makes; a target
# whose folder holds no sources yet is passed over.
function(orvo_link_where_built)
    cmake_parse_arguments(ARG "" "" "TARGETS;LIBRARIES" ${ARGN})
    foreach(target ${ARG_TARGETS})
        if(TARGET ${target})
            target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
        endif()
    endforeach()
endfunction()


# orvo_crash_helper_beside(target)
# A crash runs only the report helper that sits beside the crashed program, so a folder
# of programs gets a copy of the helper, renewed whenever the helper is built again.
function(orvo_crash_helper_beside target)
    get_target_property(folder ${target} BINARY_DIR)
    set(copy ${folder}/crashreport)
    if(NOT TARGET crashreport_in_${target})
        add_custom_command(OUTPUT ${copy}
            COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:crashreport> ${copy}
            DEPENDS crashreport
            VERBATIM)
        add_custom_target(crashreport_in_${target} DEPENDS ${copy})
    endif()
    add_dependencies(${target} crashreport_in_${target})
endfunction()
