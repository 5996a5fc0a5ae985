# End-to-end tests: python3 scripts that drive the real setup.exe under Wine (tests/e2e/harness.py).
# Each test makes its own prefix (a copy of the build tree's) and its own virtual display, so
# they run side by side; each keeps Xvfb, wineserver and the program busy, hence two processors.
# What Windows knows of a window that the X screen cannot tell (minimised, enabled...).
add_executable(window_probe ${CMAKE_SOURCE_DIR}/tests/e2e/probe/window_probe.cpp)
target_link_libraries(window_probe PRIVATE user32 shell32)
# The memory a program holds, as Windows accounts for it, sampled from outside during a test.
add_executable(memory_probe ${CMAKE_SOURCE_DIR}/tests/e2e/probe/memory_probe.cpp)
target_link_libraries(memory_probe PRIVATE user32 shell32)

# Starts a program and tells its Windows exit code, which Wine's exit status may not carry.
add_executable(exit_code_probe ${CMAKE_SOURCE_DIR}/tests/e2e/probe/exit_code_probe.cpp)
target_link_libraries(exit_code_probe PRIVATE shell32)

# A program of someone else's that swaps a folder for another under its name while the setup
# waits between judging and cleaning it.
add_executable(swap_probe ${CMAKE_SOURCE_DIR}/tests/e2e/probe/swap_probe.cpp)
target_link_libraries(swap_probe PRIVATE shell32)

# A debugger that holds back the workers of a program's thread pool until told to let them go,
# as a machine too busy to run them would.
add_executable(thread_hold_probe ${CMAKE_SOURCE_DIR}/tests/e2e/probe/thread_hold_probe.cpp)
target_link_libraries(thread_hold_probe PRIVATE shell32)

# A library that leaves a marker when it is loaded, planted beside the setup under the names of
# libraries the setup might load.
add_library(planted_dll SHARED ${CMAKE_SOURCE_DIR}/tests/e2e/probe/planted_dll.cpp)
set_target_properties(planted_dll PROPERTIES PREFIX "")
target_include_directories(planted_dll PRIVATE ${CMAKE_SOURCE_DIR}/src)  # base/call_text.h alone
# What the import check must refuse: a program importing libraries directly and another one by
# delay-load, the way this toolchain links it (dlltool's delay-load import library).
set(SETUP_DELAYED_DEF ${CMAKE_BINARY_DIR}/generated/delayed.def)
file(WRITE ${SETUP_DELAYED_DEF} "LIBRARY delayed.dll\nEXPORTS\nDelayedProbe\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/libdelayed.a
  COMMAND ${CMAKE_DLLTOOL} --input-def ${SETUP_DELAYED_DEF} --dllname delayed.dll
          --output-delaylib ${CMAKE_BINARY_DIR}/libdelayed.a
  DEPENDS ${SETUP_DELAYED_DEF} VERBATIM)
add_custom_target(delayed_import_library DEPENDS ${CMAKE_BINARY_DIR}/libdelayed.a)
add_executable(foreign_imports ${CMAKE_SOURCE_DIR}/tests/e2e/probe/foreign_imports.cpp)
add_dependencies(foreign_imports delayed_import_library)
target_link_libraries(foreign_imports PRIVATE ${CMAKE_BINARY_DIR}/libdelayed.a wininet shlwapi)

# One ctest test per top-level "def test_..." (SETUP_E2E_CASE names it; the script run by hand
# finds the same functions, harness.module_tests), so that the cases of one script run
# side by side instead of one after another. The cases start before the unit tests, the longest
# first (a fresh build tree has no timings of its own for ctest to order by), so that none of
# them is left to run alone at the end.
set(SETUP_E2E_LONG_CASES
  install_spellings.every_spelling_of_a_protected_folder_and_links_to_one_get_the_invalid_folder_box
  update_large.a_huge_streamed_update_costs_no_more_memory_than_an_ordinary_install
  update_stalls.close_while_the_update_is_unpacked_ends_at_once_and_the_next_install_removes_what_it_left
  install_refusals.close_while_installing_is_held_until_the_finish
  install_refusals.invalid_and_protected_folders_get_the_invalid_folder_box
  window_commands.browse_fills_the_path_box_and_cancel_keeps_it
  install.restart_remembers_the_folder_ends_the_tool_and_installs_over_old_files
  install.fresh_install_several_levels_deep_then_try_now)
file(GLOB SETUP_E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py)
foreach(script ${SETUP_E2E_TESTS})
  get_filename_component(name ${script} NAME_WE)
  string(REGEX REPLACE "^test_" "" short ${name})
  file(STRINGS ${script} definitions REGEX "^def test_[A-Za-z0-9_]+\\(")
  foreach(definition ${definitions})
    string(REGEX REPLACE "^def (test_[A-Za-z0-9_]+)\\(.*" "\\1" case ${definition})
    string(REGEX REPLACE "^test_" "" case_short ${case})
    set(test e2e_${short}.${case_short})
    add_test(NAME ${test}
             COMMAND python3 ${script} --build ${CMAKE_BINARY_DIR} --source ${CMAKE_SOURCE_DIR})
    set(cost 50)
    if("${short}.${case_short}" IN_LIST SETUP_E2E_LONG_CASES)
      set(cost 100)
    endif()
    set_tests_properties(${test} PROPERTIES TIMEOUT 900 PROCESSORS 2 COST ${cost}
      ENVIRONMENT "SETUP_SOURCE_DIR=${CMAKE_SOURCE_DIR};SETUP_BINARY_DIR=${CMAKE_BINARY_DIR};SETUP_E2E_CASE=${case}")
  endforeach()
endforeach()

# The resource checker reads setup.exe itself; it needs no display and no prefix.
file(GLOB SETUP_RESOURCE_CHECKER CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/check_resources.py)
if(SETUP_RESOURCE_CHECKER)
  add_test(NAME e2e_check_resources COMMAND python3 ${SETUP_RESOURCE_CHECKER} ${CMAKE_BINARY_DIR}/setup.exe)
  set_tests_properties(e2e_check_resources PROPERTIES TIMEOUT 120)
endif()

# Unit tests may load the real setup window: every test program carries the layout and the
# skin pictures, as setup.exe does (resources are inert until something asks for them).
if(SETUP_WINDOW_RC)
  target_sources(setup_testlib INTERFACE ${SETUP_WINDOW_RC})
endif()
