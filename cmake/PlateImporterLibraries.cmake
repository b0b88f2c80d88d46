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
