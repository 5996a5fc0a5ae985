# setup.exe: the program's start, its resources and the layers.

# windres reads the .rc files as UTF-8 (program.rc says so itself as well).
string(APPEND CMAKE_RC_FLAGS " -c 65001")

# The layout table and the skin pictures go into the executable as they are; a change to any
# of them must rebuild the resources.
set(SETUP_WINDOW_RC ${CMAKE_SOURCE_DIR}/resources/window.rc)
file(GLOB SETUP_SKIN_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/skin/*)
set_source_files_properties(${SETUP_WINDOW_RC} PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/setup_window.layout;${SETUP_SKIN_PICTURES}")
file(GLOB SETUP_PROGRAM_RESOURCE_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/icon/* ${CMAKE_SOURCE_DIR}/resources/*.manifest)
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/program.rc PROPERTIES
  OBJECT_DEPENDS "${SETUP_PROGRAM_RESOURCE_FILES}")

add_executable(setup WIN32
  ${CMAKE_SOURCE_DIR}/src/runtime/entry/win_main.cpp
  ${CMAKE_SOURCE_DIR}/resources/program.rc
  ${SETUP_WINDOW_RC})
target_link_libraries(setup PRIVATE ${SETUP_LAYERS} setup_carried_archive minizip zlib ${SETUP_SYSTEM_LIBS})
