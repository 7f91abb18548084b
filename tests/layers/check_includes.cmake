# Run as: cmake -DROOT=<source dir> -P check_includes.cmake
#
# Two rules the compiler cannot see, because every library header sits in
# /usr/include and every subsystem header under src/ is on every include path:
#  - only src/platform includes SDL2, OpenGL, FluidSynth, FreeType,
#    fontconfig, iconv, libspng or libjpeg-turbo (the test harness included:
#    it drives the platform layer through the layer's own test hooks);
#  - a subsystem under src/ includes only its own headers and those of the
#    layers below it;
#  - the platform layer's test hooks ("platform/*_testing.h") are included
#    by tests alone, never by the game or its tools.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

set(LIBRARY_HEADER
    "^[ \t]*#[ \t]*include[ \t]*([<\"](SDL|GL/|GLES|EGL/|KHR/|fluidsynth|ft2build|freetype|fontconfig|iconv|spng|png\\.h|turbojpeg|jpeglib)|FT_)")

# Bottom to top. The shell's low part is named unit by unit; the rest of
# the shell is its start-up, at the top.
set(LAYERS platform shell_core graphics input audio gamedata field battle actions screens shell_app)
set(SHELL_CORE file_stream string_util scratch_files system_file game_globals shell_globals slot_table
               running_key_xor controller_config)

function(layer_of out path)
  string(REGEX MATCH "^([a-z_]+)/([a-z_0-9]+)\\.[a-z]+$" matched "${path}")
  set(sub "${CMAKE_MATCH_1}")
  set(unit "${CMAKE_MATCH_2}")
  if(sub STREQUAL "shell")
    if(unit IN_LIST SHELL_CORE)
      set(sub shell_core)
    else()
      set(sub shell_app)
    endif()
  endif()
  list(FIND LAYERS "${sub}" rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()


set(failures 0)
file(GLOB_RECURSE files RELATIVE ${ROOT}
     ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp
     ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)
foreach(file IN LISTS files)
  if(file MATCHES "^src/platform/")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include")
  set(own -1)
  if(file MATCHES "^src/")
    string(REGEX REPLACE "^src/" "" inner "${file}")
    layer_of(own "${inner}")
  endif()
  foreach(line IN LISTS includes)
    if(line MATCHES "${LIBRARY_HEADER}")
      message(SEND_ERROR "${file}: a platform library header outside src/platform: ${line}")
      math(EXPR failures "${failures} + 1")
    elseif(file MATCHES "^(src|tools)/" AND line MATCHES "\"platform/[a-z_0-9]+_testing\\.h\"")
      message(SEND_ERROR "${file}: a test hook of the platform layer outside the tests: ${line}")
      math(EXPR failures "${failures} + 1")
    elseif(own GREATER_EQUAL 0 AND line MATCHES "\"([a-z_]+/[a-z_0-9]+\\.h)\"")
      set(target "${CMAKE_MATCH_1}")
      layer_of(rank "${target}")
      if(rank GREATER own)
        message(SEND_ERROR "${file}: includes ${target}, which is in a layer above it")
        math(EXPR failures "${failures} + 1")
      endif()
    endif()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) break the layers")
endif()
