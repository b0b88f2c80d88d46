# PLATEIMPORTER_STATIC_QT: the Qt found is a static one (the Windows toolchain's), so plugins are
# linked in rather than loaded at run time.
get_target_property(_plateimporter_qt_type Qt5::Core TYPE)
if(_plateimporter_qt_type STREQUAL "STATIC_LIBRARY")
    set(PLATEIMPORTER_STATIC_QT ON)
else()
    set(PLATEIMPORTER_STATIC_QT OFF)
endif()
