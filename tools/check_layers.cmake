# Checks that every folder of src/ includes only its own headers and those of
# the folders below it, the layers from the bottom up:
#
#   generation/  window/core/  window/accessibility/module/  window/tk/
#   window/defences/  window/accessibility/  window/
#
# Run as: cmake -DSOURCE_DIR=<the repository> -P tools/check_layers.cmake
# Prints each include that points up a layer, or to a folder of src/ that is
# no layer, and fails if there is any.

set(layers
  generation
  window/core
  window/accessibility/module
  window/tk
  window/defences
  window/accessibility
  window)

# The layer of a folder of src/, as its place in the list; -1 for none.
function(layer_of folder result)
  list(FIND layers "${folder}" index)
  set(${result} ${index} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src"
  "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(faults 0)
foreach(source IN LISTS sources)
  get_filename_component(folder "${source}" DIRECTORY)
  layer_of("${folder}" own)
  if(own EQUAL -1)
    message("src/${source}: in src/${folder}/, which is no layer")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${source}" includes REGEX "^#include \"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    get_filename_component(included_folder "${included}" DIRECTORY)
    if(NOT EXISTS "${SOURCE_DIR}/src/${included}")
      continue()  # not a file of src/: generated, or found elsewhere
    endif()
    layer_of("${included_folder}" theirs)
    if(theirs EQUAL -1 OR theirs GREATER own)
      message("src/${source}: includes ${included}, above src/${folder}/")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) point up a layer")
endif()
