# The wizard's logic is one static library per folder of src/, each made in that folder's own
# CMakeLists.txt, linked one way only, with main.cpp and the QML types on top.
#
#   plateimporter_add_library(<folder> [PUBLIC library...] [PRIVATE library...] SOURCES file...)
#
# makes plateimporter_<folder> of the folder's sources. A source includes another folder's
# headers as "<folder>/<header>.h", and its own folder's by their names alone. The include path
# enforces the layering: each library's include root is a folder of the build tree that holds one
# link, named after the folder, to the folder itself, so what a library's sources (and those of
# whoever links it) can include is its own folder and those of the libraries it links, and an
# include that goes the wrong way is a header not found. No library puts src/ itself on the
# include path; the check of includelayering.cmake keeps a relative path ("../") from going
# around it.
function(plateimporter_add_library folder)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC;PRIVATE")
    set(target plateimporter_${folder})
    add_library(${target} STATIC ${arg_SOURCES})
    set(root ${CMAKE_CURRENT_BINARY_DIR}/include)
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
endfunction()

#   plateimporter_check_links(<folder> ALLOWED library...)
#
# refuses the configuration when a target made in folder, or in a folder below it, links a
# library of the wizard's own (plateimporter_*) that ALLOWED does not name, directly or through
# the libraries of the wizard's own that it links; the message names the path to it. Called once
# every target is made, for the tests of a folder: they link the library they test, those below
# it, and test libraries that themselves sit no higher.
function(plateimporter_check_links folder)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ALLOWED")
    set(folders ${folder})
    while(folders)
        list(POP_FRONT folders current)
        get_property(below DIRECTORY ${current} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${below})
        get_property(targets DIRECTORY ${current} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            set(pending ${target})
            set(path_${target} ${target})
            set(seen ${target})
            while(pending)
                list(POP_FRONT pending linking)
                get_target_property(links ${linking} LINK_LIBRARIES)
                if(NOT links)
                    continue()
                endif()
                foreach(link ${links})
                    if(NOT link MATCHES "^plateimporter_" OR link IN_LIST seen)
                        continue()
                    endif()
                    list(APPEND seen ${link})
                    set(path_${link} "${path_${linking}} -> ${link}")
                    if(NOT link IN_LIST arg_ALLOWED)
                        message(FATAL_ERROR "${path_${link}}: the tests in ${current} link no "
                            "library above their own (allowed: ${arg_ALLOWED})")
                    endif()
                    list(APPEND pending ${link})
                endforeach()
            endwhile()
        endforeach()
    endwhile()
endfunction()
