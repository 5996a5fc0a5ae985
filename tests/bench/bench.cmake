# The benchmark's own program (tools/benchmark.sh runs it): a measurement, not a test, so it is
# built with the tests but never added to ctest.
add_executable(zip_bench ${CMAKE_SOURCE_DIR}/tests/bench/zip_bench.cpp)
target_link_libraries(zip_bench PRIVATE setup_testlib)
add_executable(thread_memory ${CMAKE_SOURCE_DIR}/tests/bench/thread_memory.cpp)
target_link_libraries(thread_memory PRIVATE setup_testlib)
# Whether the setup's window answers while it installs, asked from outside every few
# milliseconds (tests/bench/responsive_install_bench.py runs it).
add_executable(answer_probe ${CMAKE_SOURCE_DIR}/tests/bench/answer_probe.cpp)
target_link_libraries(answer_probe PRIVATE user32 shell32)
# The update's download beside WinINet's own synchronous read of the same service.
add_executable(download_bench ${CMAKE_SOURCE_DIR}/tests/bench/download_bench.cpp)
target_link_libraries(download_bench PRIVATE setup_testlib)
