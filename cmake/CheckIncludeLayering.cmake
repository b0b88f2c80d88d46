# cmake -DSOURCE_DIR=<src> -P CheckIncludeLayering.cmake
#
# The include path keeps each library of src/ to the folders it may include
# (PlateImporterLibraries.cmake); a relative path up the tree would go around it. Fails naming
# every such include.
file(GLOB_RECURSE sources ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
set(found)
foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
    foreach(line ${lines})
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        list(APPEND found "${name}: ${line}")
    endforeach()
endforeach()
if(found)
    list(JOIN found "\n    " found)
    message(FATAL_ERROR "Includes that climb out of their folder:\n    ${found}")
endif()
