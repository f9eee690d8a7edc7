# One shared library per library folder: its .cpp files are the library, its tests/ folder the one
# test executable. Globbing keeps the folders free of hand-kept file lists.
function(vornal_library name)
    # ONE_TEST_PROCESS: the test executable runs as one test; for tests whose process start-up (a GL
    # driver, say) costs more than the tests themselves.
    cmake_parse_arguments(ARG "ONE_TEST_PROCESS" "" "DEPENDS;TEST_DEPENDS;INCLUDE_DIRS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        # A folder whose code has not been written yet still takes part in the link graph.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${ARG_INCLUDE_DIRS})
        target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
        return()
    endif()
    add_library(${name} SHARED ${sources})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE_DIRS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    if(VORNAL_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
        file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
        if(test_sources)
            add_executable(${name}_tests ${test_sources})
            target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPENDS} GTest::gtest GTest::gmock
                                                        GTest::gtest_main)
            target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
            if(ARG_ONE_TEST_PROCESS)
                add_test(NAME ${name}_tests COMMAND ${name}_tests WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
            else()
                gtest_discover_tests(${name}_tests WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
                                     DISCOVERY_TIMEOUT 60)
            endif()
        endif()
    endif()
endfunction()
