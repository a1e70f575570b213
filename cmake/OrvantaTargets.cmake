# Helpers that keep each folder's CMakeLists.txt to a line or two.
# Sources are globbed so that parallel work in one folder never fights over a list. A folder's
# subfolders are part of its target (they only group its files), except a subfolder with a
# CMakeLists.txt of its own, which is a target of its own.

# orvanta_glob_sources(<out-var> <patterns>...)
# The files of the calling folder and its subfolders that match the patterns, minus those of
# subfolders that have their own CMakeLists.txt.
function(orvanta_glob_sources out)
    set(_patterns)
    foreach(_p IN LISTS ARGN)
        list(APPEND _patterns ${CMAKE_CURRENT_SOURCE_DIR}/${_p})
    endforeach()
    file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${_patterns})
    file(GLOB_RECURSE _own_lists ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(_list IN LISTS _own_lists)
        get_filename_component(_dir ${_list} DIRECTORY)
        list(FILTER _files EXCLUDE REGEX "^${_dir}/")
    endforeach()
    set(${out} ${_files} PARENT_SCOPE)
endfunction()

# The standard library headers that most files include: parsed once per target into a precompiled
# header instead of once per file. Project headers stay out, so that a file still has to include
# what it uses from the project; what it takes from the standard library or the frameworks below
# is checked by scripts/check-headers.
set(ORVANTA_PCH_STD
    <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
    <stdexcept> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
# Qt's headers stay out: a header of all the widgets costs each file more to load than the few
# classes it includes cost to parse.
set(ORVANTA_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)
option(ORVANTA_PCH "Precompile the standard, Qt and GoogleTest headers per target" ON)

# orvanta_precompile(<target> [TEST])
# Gives a target its precompiled header: the standard library, and GoogleTest where asked.
function(orvanta_precompile target)
    cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
    if(NOT ORVANTA_PCH)
        return()
    endif()
    set(_headers ${ORVANTA_PCH_STD})
    if(ARG_TEST)
        list(APPEND _headers ${ORVANTA_PCH_TEST})
    endif()
    target_precompile_headers(${target} PRIVATE ${_headers})
endfunction()

# orvanta_library(<target> [DEPS <libs>...])
# A static library of every .cpp in the calling folder and its subfolders (a program's main.cpp
# aside), with the project root on the include path.
function(orvanta_library target)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    orvanta_glob_sources(_sources *.cpp *.h)
    list(FILTER _sources EXCLUDE REGEX "/main\\.cpp$")
    set(_compiled ${_sources})
    list(FILTER _compiled INCLUDE REGEX "\\.cpp$")
    if(NOT _compiled)
        # A folder that holds no code yet still links as a dependency.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${target} STATIC ${_sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    orvanta_precompile(${target})
endfunction()

# orvanta_test(<name> [DEPS <libs>...])
# One GoogleTest binary of every .cpp in the calling tests folder and its subfolders; each test
# case is its own CTest test so that ctest -j spreads them over the cores. The folder's shared
# fixtures lie at its top and are included by bare name from any subfolder.
function(orvanta_test name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    orvanta_glob_sources(_sources *.cpp)
    if(NOT _sources)
        return()
    endif()
    add_executable(${name} ${_sources})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_include_directories(${name} PRIVATE
        ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    orvanta_precompile(${name} TEST)
    # The build tree is compiled in, so a binary started by hand runs as under ctest.
    target_compile_definitions(${name} PRIVATE ORVANTA_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        # Two properties of one value each: a ";" inside one value would not survive the discovery
        # script's list handling, and the second variable would never reach the tests.
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                   ENVIRONMENT_MODIFICATION "ORVANTA_BUILD_DIR=set:${CMAKE_BINARY_DIR}")
endfunction()

# orvanta_fuzz_replay(<test target> <harness>... [SOURCES <sources>...])
# Compiles harnesses of fuzz/ (and what they need besides their libraries) into a test binary,
# without libFuzzer, so that its tests replay the seed corpus of each; the corpus folder is
# compiled in.
function(orvanta_fuzz_replay target)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    if(NOT TARGET ${target})
        return()
    endif()
    foreach(_harness IN LISTS ARG_UNPARSED_ARGUMENTS)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/${_harness}.cpp)
    endforeach()
    if(ARG_SOURCES)
        target_sources(${target} PRIVATE ${ARG_SOURCES})
    endif()
    target_compile_definitions(${target} PRIVATE
        ORVANTA_FUZZ_CORPUS_DIR="${PROJECT_SOURCE_DIR}/tests/fuzz-corpus"
        ORVANTA_FUZZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# orvanta_benchmark(<name> <sources>... [DEPS <libs>...])
function(orvanta_benchmark name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
