# The program's layers, one static library per folder, each linking only what lies below it:
#
#   installer -> installer/support -> runtime -> skinkit -> base
#
# A layer's include root holds links to its own folder and the folders below it and nothing
# else, so an #include that reaches up a layer does not compile; and as no library links one
# above it, a call that reaches up does not link. New files are picked up without editing this.

# setup_layer(<target> <folder> VISIBLE <folders it may include, its own among them>)
function(setup_layer target folder)
  cmake_parse_arguments(LAYER "" "" "VISIBLE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  add_library(${target} STATIC ${sources})
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${root})
  foreach(visible ${LAYER_VISIBLE})
    get_filename_component(parent ${root}/${visible} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${visible} ${root}/${visible} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
endfunction()

setup_layer(setup_base base VISIBLE base)
setup_layer(setup_skinkit skinkit VISIBLE skinkit base)
setup_layer(setup_runtime runtime VISIBLE runtime skinkit base)
setup_layer(setup_support installer/support VISIBLE installer/support runtime base)
setup_layer(setup_installer installer VISIBLE installer runtime base)

# The system's own libraries come last on the line, after every layer that calls them.
target_link_libraries(setup_base PUBLIC ${SETUP_SYSTEM_LIBS})
target_link_libraries(setup_skinkit PUBLIC setup_base)
target_link_libraries(setup_runtime PUBLIC setup_skinkit setup_base minizip)
target_link_libraries(setup_support PUBLIC setup_runtime setup_base)
target_link_libraries(setup_installer PUBLIC setup_support setup_runtime setup_base)

# What links the top layer links every layer below it, in an order the one-pass linker accepts.
set(SETUP_LAYERS setup_installer)
