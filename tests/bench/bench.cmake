# The benchmark's own program (tools/benchmark.sh runs it): a measurement, not a test, so it is
# built with the tests but never added to ctest.
add_executable(zip_bench ${CMAKE_SOURCE_DIR}/tests/bench/zip_bench.cpp)
target_link_libraries(zip_bench PRIVATE setup_testlib)
add_executable(thread_memory ${CMAKE_SOURCE_DIR}/tests/bench/thread_memory.cpp)
target_link_libraries(thread_memory PRIVATE setup_testlib)
