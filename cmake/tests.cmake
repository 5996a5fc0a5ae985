# GoogleTest from Debian's sources, built for the Windows target.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Test programs run under Wine, in a prefix of this build tree's own.
set(SETUP_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine-run.sh;--prefix;${SETUP_WINEPREFIX})

add_library(setup_testlib INTERFACE)
# Tests may call WinINet and the shell themselves, for what they compare the program's requests with.
target_link_libraries(setup_testlib INTERFACE ${SETUP_LAYERS} minizip zlib ${SETUP_SYSTEM_LIBS} wininet shlwapi shell32)
# Tests look at every layer.
target_include_directories(setup_testlib INTERFACE ${CMAKE_SOURCE_DIR}/src)

# One test program per file: tests/unit/<name>_test.cpp, plus any helpers in tests/unit/common/.
file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp)
file(GLOB UNIT_TEST_COMMON CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/common/*.cpp)
if(UNIT_TEST_COMMON)
  add_library(setup_testcommon STATIC ${UNIT_TEST_COMMON})
  target_link_libraries(setup_testcommon PUBLIC gtest setup_testlib ws2_32)  # ws2_32: loopback test servers
  target_include_directories(setup_testcommon PUBLIC ${CMAKE_SOURCE_DIR}/tests/unit)
endif()
foreach(src ${UNIT_TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE gtest_main gtest setup_testlib)
  if(TARGET setup_testcommon)
    target_link_libraries(${name} PRIVATE setup_testcommon)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600
    ENVIRONMENT "SETUP_SOURCE_DIR=${CMAKE_SOURCE_DIR};SETUP_BINARY_DIR=${CMAKE_BINARY_DIR}")
endforeach()

include(${CMAKE_SOURCE_DIR}/tests/e2e/e2e.cmake)

# The benchmark program, built beside the tests (tools/benchmark.sh).
include(${CMAKE_SOURCE_DIR}/tests/bench/bench.cmake)
