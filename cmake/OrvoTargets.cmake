# Helpers that make one target per source folder from the files found in it, so that
# adding a source file needs no edit of a CMakeLists.txt.

# orvo_folder_library(name folder [DEPS targets...])
# A static library of every .cpp in the folder (recursively); an interface library
# while the folder holds no sources yet.
function(orvo_folder_library name folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.c")
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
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
