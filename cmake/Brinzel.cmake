# Helpers shared by every folder's CMakeLists.txt.

# brinzel_library(<folder> [DEPS targets...])
# One static library per subsystem folder, named brinzel_<folder>, made of every .cpp below it.
# Includes are written from the repository root: #include "engine/GameObject.h".
function(brinzel_library folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    set(target brinzel_${folder})
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# brinzel_test(<folder> [DEPS targets...] [TIMEOUT seconds] [WHOLE_FILTER gtest-filter])
# One GoogleTest executable per folder of tests/, tests_<folder with / as _>; every test
# runs in its own process (gtest_discover_tests), and the whole binary runs once more as one
# process (<target>.whole) so that state leaking from one test into the next is caught.
# TIMEOUT bounds each test (default 120 s); WHOLE_FILTER narrows the single-process run.
function(brinzel_test folder)
    cmake_parse_arguments(ARG "" "TIMEOUT;WHOLE_FILTER" "DEPS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(NOT sources)
        return()
    endif()
    string(REPLACE "/" "_" name ${folder})
    set(target tests_${name})
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_definitions(${target} PRIVATE
        BRINZEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        BRINZEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${target}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    # The same binary once more as a single process, the way a developer runs it: state that one
    # test leaves behind for the next (a singleton, a static, a global setting) fails here first.
    if(ARG_WHOLE_FILTER)
        add_test(NAME ${target}.whole COMMAND ${target} --gtest_filter=${ARG_WHOLE_FILTER}
                 WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    else()
        add_test(NAME ${target}.whole COMMAND ${target} WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    endif()
    set_tests_properties(${target}.whole PROPERTIES TIMEOUT 600)
endfunction()

# brinzel_add_subfolders(): adds every child folder of the current source folder that has a
# CMakeLists.txt (tests/, bench/ and fuzz/ mirror the code folders this way).
function(brinzel_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
