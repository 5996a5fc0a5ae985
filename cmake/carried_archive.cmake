# The carried archive: the installed tool's 17 files, built into setup.exe as the counted
# block `CarriedArchive`.
#
# The build setting CARRIED_ARCHIVE names the maker's archive; it is carried as it is. Without
# one the build makes the sample archive: the sample tool's three small programs, compiled for
# this build's own target, padded and packed with generated files into an archive of the
# installed tool's exact form (tools/make-sample-archive.py).

find_program(SETUP_PYTHON3 python3 REQUIRED)

if(CARRIED_ARCHIVE)
  get_filename_component(SETUP_CARRIED_ARCHIVE_FILE "${CARRIED_ARCHIVE}" ABSOLUTE)
  if(NOT EXISTS "${SETUP_CARRIED_ARCHIVE_FILE}")
    message(FATAL_ERROR "CARRIED_ARCHIVE names no file: ${SETUP_CARRIED_ARCHIVE_FILE}")
  endif()
  set(CARRIED_ARCHIVE_IS_SAMPLE 0)
else()
  # The sample tool's programs: plain Windows programs of their own, on kernel32 alone.
  set(SAMPLE_TOOL_DIR ${CMAKE_BINARY_DIR}/sample-tool)
  foreach(program launcher:inplnrtl main_program:plnrmain uninstaller:Uninstall)
    string(REPLACE ":" ";" program "${program}")
    list(GET program 0 source)
    list(GET program 1 output_name)
    add_executable(sample_${source} WIN32 ${CMAKE_SOURCE_DIR}/tools/sample-tool/${source}.c)
    set_target_properties(sample_${source} PROPERTIES
      OUTPUT_NAME ${output_name} RUNTIME_OUTPUT_DIRECTORY ${SAMPLE_TOOL_DIR})
    target_link_options(sample_${source} PRIVATE -s)
  endforeach()

  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(SAMPLE_TOOL_MACHINE amd64)
  else()
    set(SAMPLE_TOOL_MACHINE i386)
  endif()
  set(SETUP_CARRIED_ARCHIVE_FILE ${CMAKE_BINARY_DIR}/sample-archive/sample-archive.zip)
  # The generator checks what it wrote, the programs' machine type included, so a build for
  # either target fails rather than carry programs of the other.
  add_custom_command(
    OUTPUT ${SETUP_CARRIED_ARCHIVE_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/sample-archive
    COMMAND ${SETUP_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/make-sample-archive.py
            --launcher $<TARGET_FILE:sample_launcher>
            --main $<TARGET_FILE:sample_main_program>
            --uninstaller $<TARGET_FILE:sample_uninstaller>
            --expect-machine ${SAMPLE_TOOL_MACHINE}
            --output ${SETUP_CARRIED_ARCHIVE_FILE}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make-sample-archive.py
            sample_launcher sample_main_program sample_uninstaller
    COMMENT "Making the sample archive (${SAMPLE_TOOL_MACHINE})"
    VERBATIM)
  add_custom_target(sample_archive DEPENDS ${SETUP_CARRIED_ARCHIVE_FILE})
  set(CARRIED_ARCHIVE_IS_SAMPLE 1)
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/carried_archive_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/carried_archive_settings.h @ONLY)

set(CARRIED_ARCHIVE_ASM ${CMAKE_SOURCE_DIR}/src/installer/carried_archive.S)
add_library(setup_carried_archive STATIC ${CARRIED_ARCHIVE_ASM})
target_compile_definitions(setup_carried_archive PRIVATE
  "CARRIED_ARCHIVE_FILE=\"${SETUP_CARRIED_ARCHIVE_FILE}\"")
# .incbin is invisible to the dependency scanner: name the archive so that a new one reassembles.
set_source_files_properties(${CARRIED_ARCHIVE_ASM} PROPERTIES
  OBJECT_DEPENDS ${SETUP_CARRIED_ARCHIVE_FILE})
if(TARGET sample_archive)
  add_dependencies(setup_carried_archive sample_archive)
endif()

# The installation sequence reads the archive, so whatever links the installer layer links it
# too, after the layer, whatever order the final link names the libraries in.
target_link_libraries(setup_installer PUBLIC setup_carried_archive)
