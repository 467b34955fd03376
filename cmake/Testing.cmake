# GoogleTest from source, so the native and the cross builds use one version.
set(TOLVIRAK_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory("${TOLVIRAK_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# tolvirak_add_test(<name> SOURCES ... LIBRARIES ...): one test executable of a
# subsystem, linked with the shared test main and support code. SERIAL: its
# tests run with no other test beside them (they type on the one keyboard);
# RESOURCE_LOCK: none of them beside another test that holds the same lock;
# FIXTURES: the ctest fixtures that they need (run after their setup).
function(tolvirak_add_test name)
    cmake_parse_arguments(ARG "SERIAL" ""
        "SOURCES;LIBRARIES;ENVIRONMENT;LABELS;RESOURCE_LOCK;FIXTURES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Tolvirak::testSupport ${ARG_LIBRARIES})
    set(properties)
    if(ARG_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    if(ARG_LABELS)
        list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
    endif()
    if(ARG_FIXTURES)
        list(APPEND properties FIXTURES_REQUIRED "${ARG_FIXTURES}")
    endif()
    if(ARG_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    if(properties)
        list(PREPEND properties PROPERTIES)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        ${properties})
endfunction()

add_subdirectory(tests/support)
