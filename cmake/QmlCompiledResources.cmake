# Compiles QML documents ahead of time and embeds them under "qrc:/qml/" in compiled form only, and
# links the QML plugins that they import into a program when the Qt is a static one.
#
# Qt 5.15's qtquick_compiler_add_resources() keeps the source text in the resources as a fall-back.
# Here each resource name holds an empty placeholder instead, so the executable carries no QML
# source: a compiled unit that the engine cannot use fails to load rather than silently running
# from source.

# PLATEIMPORTER_STATIC_QT: the Qt found is a static one (the Windows toolchain's), so plugins are
# linked in rather than loaded at run time.
get_target_property(_plateimporter_qt_type Qt5::Core TYPE)
if(_plateimporter_qt_type STREQUAL "STATIC_LIBRARY")
    set(PLATEIMPORTER_STATIC_QT ON)
else()
    set(PLATEIMPORTER_STATIC_QT OFF)
endif()

# The generator is a host tool of the Qt that the build uses and lies beside its rcc: in
# lib/qt5/bin on Debian, in bin for a Qt built from source (the Windows toolchain's among them).
# Only that Qt's own copy will do.
get_target_property(PLATEIMPORTER_RCC Qt5::rcc IMPORTED_LOCATION)
get_filename_component(_plateimporter_qt_tools ${PLATEIMPORTER_RCC} DIRECTORY)
find_program(PLATEIMPORTER_QMLCACHEGEN qmlcachegen PATHS ${_plateimporter_qt_tools}
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# plateimporter_add_compiled_qml(target document...): an object library of the compiled documents.
# The target's PLATEIMPORTER_QML_DOCUMENTS property lists them, so that another build of the same
# scene takes the same list.
function(plateimporter_add_compiled_qml target)
    set(generated_sources)
    set(source_qrc_entries)
    set(placeholder_qrc_entries)
    set(placeholder_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_placeholders)
    file(MAKE_DIRECTORY ${placeholder_dir})

    set(documents)
    foreach(document ${ARGN})
        get_filename_component(absolute ${document} ABSOLUTE)
        list(APPEND documents ${absolute})
        get_filename_component(name ${document} NAME)
        string(REPLACE "." "_" unit_name ${name})
        set(unit_source ${CMAKE_CURRENT_BINARY_DIR}/${target}_${unit_name}.cpp)
        add_custom_command(OUTPUT ${unit_source}
            COMMAND ${PLATEIMPORTER_QMLCACHEGEN} --resource-path /qml/${name} -o ${unit_source} ${absolute}
            DEPENDS ${absolute}
            COMMENT "Compiling ${document}"
            VERBATIM)
        list(APPEND generated_sources ${unit_source})
        string(APPEND source_qrc_entries "        <file alias=\"qml/${name}\">${absolute}</file>\n")
        file(CONFIGURE OUTPUT ${placeholder_dir}/${name} CONTENT "" @ONLY)
        string(APPEND placeholder_qrc_entries "        <file alias=\"qml/${name}\">${target}_placeholders/${name}</file>\n")
    endforeach()

    # The loader generator reads the real documents' resource file to learn their resource paths,
    # and registers the placeholders' resource file in their stead.
    set(source_qrc ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.qrc)
    set(placeholder_qrc ${CMAKE_CURRENT_BINARY_DIR}/${target}_placeholders.qrc)
    file(CONFIGURE OUTPUT ${source_qrc} @ONLY CONTENT "<RCC>\n    <qresource prefix=\"/\">\n${source_qrc_entries}    </qresource>\n</RCC>\n")
    file(CONFIGURE OUTPUT ${placeholder_qrc} @ONLY CONTENT "<RCC>\n    <qresource prefix=\"/\">\n${placeholder_qrc_entries}    </qresource>\n</RCC>\n")

    set(loader_source ${CMAKE_CURRENT_BINARY_DIR}/${target}_qmlcache_loader.cpp)
    add_custom_command(OUTPUT ${loader_source}
        COMMAND ${PLATEIMPORTER_QMLCACHEGEN} --resource-file-mapping=${source_qrc}=${placeholder_qrc}
                -o ${loader_source} ${source_qrc}
        DEPENDS ${source_qrc}
        VERBATIM)

    set(placeholder_source ${CMAKE_CURRENT_BINARY_DIR}/qrc_${target}_placeholders.cpp)
    add_custom_command(OUTPUT ${placeholder_source}
        COMMAND ${PLATEIMPORTER_RCC} --name ${target}_placeholders -o ${placeholder_source} ${placeholder_qrc}
        DEPENDS ${placeholder_qrc}
        VERBATIM)

    add_library(${target} OBJECT ${generated_sources} ${loader_source} ${placeholder_source})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTORCC OFF
        PLATEIMPORTER_QML_DOCUMENTS "${documents}")
    target_link_libraries(${target} PRIVATE Qt5::Core Qt5::Qml)
endfunction()

# With a static Qt (the Windows build's) nothing is loaded at run time: the QML modules that the
# documents import are linked in as plugins and registered before main(). Qt's CMake support
# already links the default platform integration and image formats.
if(PLATEIMPORTER_STATIC_QT)
    find_package(Qt5 REQUIRED COMPONENTS QmlImportScanner QmlModels QmlWorkerScript QuickControls2
                 QuickTemplates2)
endif()

# plateimporter_link_qml_plugins(target [PATH_TO_SCAN folder]): the folder whose documents say which
# modules to link, by default the wizard's own. It is found from this file, not through
# PROJECT_SOURCE_DIR, because the bench project builds src/ as a subdirectory of its own.
#
# The plugin archives need the Qt libraries after them on the link line, or their symbols stay
# unresolved. qt5_import_qml_plugins() would take each plugin's libraries from lib<plugin>.prl, but
# a MinGW build of Qt names that file <plugin>.prl, so the plugins come without them: the libraries
# that the plugins' .prl files list are named here by their targets.
function(plateimporter_link_qml_plugins target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PATH_TO_SCAN" "")
    if(NOT arg_PATH_TO_SCAN)
        set(arg_PATH_TO_SCAN ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/qml)
    endif()
    if(PLATEIMPORTER_STATIC_QT)
        get_filename_component(scan_path ${arg_PATH_TO_SCAN} ABSOLUTE)
        qt5_import_qml_plugins(${target} PATH_TO_SCAN ${scan_path})
        target_link_libraries(${target} PRIVATE Qt5::QuickControls2 Qt5::QuickTemplates2 Qt5::Quick
            Qt5::QmlModels Qt5::QmlWorkerScript Qt5::Qml Qt5::Gui Qt5::Core)
    endif()
endfunction()
