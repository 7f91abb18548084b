# Run as: cmake -DCHECK=<check_includes.cmake> -DWORK=<scratch folder> -P check_includes_test.cmake
#
# The include check against small trees made here, each with a layers file
# as the build writes it: it must refuse each kind of fault and pass a tree
# that has none.
cmake_minimum_required(VERSION 3.25)

# The layers of the small trees: graphics and input siblings, actions and
# screens siblings, the shell on top.
set(LAYERS_TEXT
    "set(LAYERS platform base graphics input field battle actions screens shell)
set(LAYER_DEPENDS_platform)
set(LAYER_DEPENDS_base platform)
set(LAYER_DEPENDS_graphics base)
set(LAYER_DEPENDS_input base)
set(LAYER_DEPENDS_field graphics input)
set(LAYER_DEPENDS_battle field)
set(LAYER_DEPENDS_actions battle)
set(LAYER_DEPENDS_screens battle)
set(LAYER_DEPENDS_shell screens actions)
")

function(expect_check name expect_pass)
  set(root ${WORK}/${name})
  set(layers ${root}/layers.cmake)
  if(ARGC GREATER 2)
    set(layers "${ARGV2}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DLAYERS_FILE=${layers} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_pass AND NOT rc EQUAL 0)
    message(SEND_ERROR "${name}: the check refused a sound tree:\n${out}")
  elseif(NOT expect_pass AND rc EQUAL 0)
    message(SEND_ERROR "${name}: the check passed a tree it must refuse")
  endif()
endfunction()

function(tree name file text)
  file(REMOVE_RECURSE ${WORK}/${name})
  file(WRITE ${WORK}/${name}/layers.cmake "${LAYERS_TEXT}")
  file(WRITE ${WORK}/${name}/src/types.h "#pragma once\n")
  file(WRITE ${WORK}/${name}/src/platform/window.cpp "#include <SDL2/SDL.h>\n#include <GL/gl.h>\n")
  file(WRITE ${WORK}/${name}/src/base/file_stream.h "#pragma once\n#include \"platform/files.h\"\n")
  file(WRITE ${WORK}/${name}/src/battle/battle_state.h "#pragma once\n#include \"field/field_state.h\"\n")
  file(WRITE ${WORK}/${name}/src/screens/status.cpp "#include \"battle/battle_state.h\"\n#include \"graphics/screen.h\"\n")
  file(WRITE ${WORK}/${name}/src/shell/startup.cpp "#include \"screens/title.h\"\n#include \"actions/ability_table.h\"\n")
  file(WRITE ${WORK}/${name}/${file} "${text}")
endfunction()

# Through the links: field takes base's headers by way of graphics.
tree(sound src/field/field_state.h "#pragma once\n#include \"base/file_stream.h\"\n#include <vector>\n")
expect_check(sound TRUE)

foreach(header "<SDL2/SDL.h>" "<SDL.h>" "<GL/gl.h>" "<fluidsynth.h>" "<ft2build.h>" "FT_FREETYPE_H"
               "<fontconfig/fontconfig.h>" "<iconv.h>" "<spng.h>" "<turbojpeg.h>" "<nettle/sha2.h>")
  string(MAKE_C_IDENTIFIER "${header}" id)
  tree(library_${id} src/battle/probe.cpp "#include ${header}\n")
  expect_check(library_${id} FALSE)
endforeach()
foreach(place tools/mkdemo/probe.cpp tests/support/probe.h bench/probe.cpp)
  string(MAKE_C_IDENTIFIER "${place}" id)
  tree(place_${id} ${place} "  #  include <SDL2/SDL.h>\n")
  expect_check(place_${id} FALSE)
endforeach()

foreach(place src/screens/probe.cpp tools/datakit/probe.cpp)
  string(MAKE_C_IDENTIFIER "${place}" id)
  tree(hook_${id} ${place} "#include \"platform/files_testing.h\"\n")
  expect_check(hook_${id} FALSE)
endforeach()
tree(hook_in_tests tests/support/probe.cpp "#include \"platform/files_testing.h\"\n")
expect_check(hook_in_tests TRUE)

tree(upward src/graphics/screen.cpp "#include \"battle/battle_state.h\"\n")
expect_check(upward FALSE)
tree(base_to_shell src/base/string_util.cpp "#include \"shell/message_loop.h\"\n")
expect_check(base_to_shell FALSE)
# Siblings: screens and actions both sit on the battle, and neither links
# the other.
tree(sibling src/screens/status_screen.cpp "#include \"actions/ability_table.h\"\n")
expect_check(sibling FALSE)
tree(sibling_below src/graphics/text.cpp "#include \"input/controller.h\"\n")
expect_check(sibling_below FALSE)
# A folder the build makes no library of has no place in the layers.
tree(undeclared_folder src/tools/helper.cpp "#include \"base/file_stream.h\"\n")
expect_check(undeclared_folder FALSE)
# Without the build's layers the check refuses to pass.
tree(no_layers src/field/field_state.h "#pragma once\n")
expect_check(no_layers FALSE ${WORK}/no_layers/missing.cmake)
