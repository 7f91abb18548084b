# Run as: cmake -DCHECK=<check_includes.cmake> -DWORK=<scratch folder> -P check_includes_test.cmake
#
# The include check against small trees made here: it must refuse each kind
# of fault and pass a tree that has none.
cmake_minimum_required(VERSION 3.25)

function(expect_check name expect_pass)
  set(root ${WORK}/${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect_pass AND NOT rc EQUAL 0)
    message(SEND_ERROR "${name}: the check refused a sound tree:\n${out}")
  elseif(NOT expect_pass AND rc EQUAL 0)
    message(SEND_ERROR "${name}: the check passed a tree it must refuse")
  endif()
endfunction()

function(tree name file text)
  file(REMOVE_RECURSE ${WORK}/${name})
  file(WRITE ${WORK}/${name}/src/types.h "#pragma once\n")
  file(WRITE ${WORK}/${name}/src/platform/window.cpp "#include <SDL2/SDL.h>\n#include <GL/gl.h>\n")
  file(WRITE ${WORK}/${name}/src/battle/battle_state.h "#pragma once\n#include \"field/field_state.h\"\n")
  file(WRITE ${WORK}/${name}/src/shell/startup.cpp "#include \"screens/title.h\"\n")
  file(WRITE ${WORK}/${name}/${file} "${text}")
endfunction()

tree(sound src/field/field_state.h "#pragma once\n#include \"shell/file_stream.h\"\n#include <vector>\n")
expect_check(sound TRUE)

foreach(header "<SDL2/SDL.h>" "<SDL.h>" "<GL/gl.h>" "<fluidsynth.h>" "<ft2build.h>" "FT_FREETYPE_H"
               "<fontconfig/fontconfig.h>" "<iconv.h>" "<spng.h>" "<turbojpeg.h>")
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
tree(core_to_app src/shell/string_util.cpp "#include \"shell/message_loop.h\"\n")
expect_check(core_to_app FALSE)
