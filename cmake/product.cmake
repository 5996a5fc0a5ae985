# setup.exe: the program's start, its resources and the layers.

# windres reads the .rc files as UTF-8 (program.rc says so itself as well).
string(APPEND CMAKE_RC_FLAGS " -c 65001")

# The layout table and the skin pictures go into the executable as they are; a change to any
# of them must rebuild the resources.
set(SETUP_WINDOW_RC ${CMAKE_SOURCE_DIR}/resources/window.rc)
file(GLOB SETUP_SKIN_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/skin/*)
set_source_files_properties(${SETUP_WINDOW_RC} PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/setup_window.layout;${SETUP_SKIN_PICTURES}")
file(GLOB SETUP_PROGRAM_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/icon/*)
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/program.rc PROPERTIES
  OBJECT_DEPENDS "${SETUP_PROGRAM_RESOURCE_FILES}")

# The manifest names the program's own architecture, and the common controls of that
# architecture: a 64-bit process cannot load the x86 ones, and where 32-bit Windows programs
# run too, the loader would refuse to start it.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(SETUP_MANIFEST_ARCH amd64)
else()
  set(SETUP_MANIFEST_ARCH x86)
endif()
set(SETUP_MANIFEST ${CMAKE_BINARY_DIR}/generated/setup.manifest)
configure_file(${CMAKE_SOURCE_DIR}/resources/setup.manifest.in ${SETUP_MANIFEST} @ONLY)
set(SETUP_MANIFEST_RC ${CMAKE_BINARY_DIR}/generated/manifest.rc)
file(WRITE ${SETUP_MANIFEST_RC}.in "LANGUAGE 0, 0\n1 24 \"@SETUP_MANIFEST@\"\n")
configure_file(${SETUP_MANIFEST_RC}.in ${SETUP_MANIFEST_RC} @ONLY)
set_source_files_properties(${SETUP_MANIFEST_RC} PROPERTIES OBJECT_DEPENDS ${SETUP_MANIFEST})

# The two entry routines belong to two layers and see what their layer sees: the run time's
# process start, and the installer's WinMain, which hands the program entry to the run time.
add_library(setup_process_start OBJECT ${CMAKE_SOURCE_DIR}/src/runtime/entry/process_start.cpp)
target_include_directories(setup_process_start PRIVATE ${CMAKE_BINARY_DIR}/layers/setup_runtime)
add_library(setup_win_main OBJECT ${CMAKE_SOURCE_DIR}/src/installer/entry/win_main.cpp)
target_include_directories(setup_win_main PRIVATE ${CMAKE_BINARY_DIR}/layers/setup_installer)

add_executable(setup WIN32
  $<TARGET_OBJECTS:setup_process_start>
  $<TARGET_OBJECTS:setup_win_main>
  ${CMAKE_SOURCE_DIR}/resources/program.rc
  ${SETUP_MANIFEST_RC}
  ${SETUP_WINDOW_RC})
target_link_libraries(setup PRIVATE ${SETUP_LAYERS} setup_carried_archive minizip zlib ${SETUP_SYSTEM_LIBS})
# What ships carries no symbol table and no debug data: nearly half the program's own size.
# (The test programs keep theirs.)
target_link_options(setup PRIVATE -s -Wl,--gc-sections)
# Every thread that the program does not size itself gets the stack its header names, whole:
# WinINet's worker in the thread pool, which runs the update check's requests, among them (Wine
# commits a stack in full). Windows' usual megabyte, not the toolchain's two.
target_link_options(setup PRIVATE -Wl,--stack,0x100000)
# The entry point restricts where libraries are loaded from, then starts the C run time
# (src/runtime/entry/process_start.cpp). 32-bit C names carry a leading underscore.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_link_options(setup PRIVATE -Wl,--entry=_SetupProcessStart)
else()
  target_link_options(setup PRIVATE -Wl,--entry=SetupProcessStart)
endif()

# Its import table names only libraries that Windows keeps one copy of for every program; any
# other would be looked for first beside the program. The build fails otherwise.
add_custom_command(TARGET setup POST_BUILD
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/check_imports.py $<TARGET_FILE:setup>
  VERBATIM)
