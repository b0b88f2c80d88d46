# Each scenario of an end-to-end scenario file as a test of its own, named FILE/SCENARIO (the
# file's name without .py), so that a failure names its scenario and one can be run alone with
# ctest -R. The names are the file's --list, read when CMake configures, again whenever the file
# changes.
#
# plateimporter_add_e2e_scenarios(SCRIPT
#     ARTIFACTS <folder>     each scenario's artifacts go to <folder>/SCENARIO
#     TIMEOUT <seconds>      for each scenario
#     TEMPLATE <folder>      the Wine prefix that the fixture plateimporter_e2e_wine_prefix makes
#     [OPTIONS ...]          given to --list as well as to the runs (--windows)
#     [ARGS ...])            given to the runs only
#
# Scenario files run with Debian's own Python (PLATEIMPORTER_DEBIAN_PYTHON3), for which
# python3-pyatspi is installed; --list needs no more than the Python that CMake found.
function(plateimporter_add_e2e_scenarios script)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "ARTIFACTS;TIMEOUT;TEMPLATE" "OPTIONS;ARGS")
    get_filename_component(file ${script} NAME_WE)
    execute_process(COMMAND ${Python3_EXECUTABLE} ${script} --list ${arg_OPTIONS}
        OUTPUT_VARIABLE names ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${script} --list failed (${result}): ${errors}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
    string(STRIP "${names}" names)
    string(REPLACE "\n" ";" names "${names}")
    foreach(scenario IN LISTS names)
        add_test(NAME ${file}/${scenario}
            COMMAND ${PLATEIMPORTER_DEBIAN_PYTHON3} ${script} --scenario ${scenario}
                ${arg_ARGS} ${arg_OPTIONS}
                --artifacts ${arg_ARTIFACTS}/${scenario}
                --wine-prefix-template ${arg_TEMPLATE})
        set_tests_properties(${file}/${scenario} PROPERTIES TIMEOUT ${arg_TIMEOUT}
            FIXTURES_REQUIRED plateimporter_e2e_wine_prefix)
    endforeach()
endfunction()
