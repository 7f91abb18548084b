# Run as: cmake -DROOT=<source dir> -DLAYERS_FILE=<build dir>/layers.cmake -P check_includes.cmake
#
# Two rules the compiler cannot see, because every library header sits in
# /usr/include and every subsystem header under src/ is on every include path:
#  - only src/platform includes SDL2, OpenGL, FluidSynth, FreeType,
#    fontconfig, iconv, libspng, libjpeg-turbo or Nettle (the test harness
#    included: it drives the platform layer through the layer's own test hooks);
#  - a folder under src/ includes only its own headers and those of the
#    libraries its library links, directly or through them;
#  - the platform layer's test hooks ("platform/*_testing.h") are included
#    by tests alone, never by the game or its tools.
# The links are the build's own: src/CMakeLists.txt writes LAYERS_FILE from
# each library's declared target_link_libraries, with every folder of src/
# a library of the same name.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()
if(NOT LAYERS_FILE OR NOT EXISTS "${LAYERS_FILE}")
  message(FATAL_ERROR "LAYERS_FILE (the build's declared layers) is not set or does not exist: '${LAYERS_FILE}'")
endif()
include(${LAYERS_FILE})

set(LIBRARY_HEADER
    "^[ \t]*#[ \t]*include[ \t]*([<\"](SDL|GL/|GLES|EGL/|KHR/|fluidsynth|ft2build|freetype|fontconfig|iconv|spng|png\\.h|turbojpeg|jpeglib|nettle/)|FT_)")

# REACHABLE_<layer>: every layer a layer's library links, directly or not.
function(reach out layer seen)
  set(found ${seen})
  foreach(below IN LISTS LAYER_DEPENDS_${layer})
    if(NOT below IN_LIST found)
      list(APPEND found ${below})
      reach(found ${below} "${found}")
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
foreach(layer IN LISTS LAYERS)
  reach(REACHABLE_${layer} ${layer} "")
endforeach()

set(failures 0)
file(GLOB src_entries LIST_DIRECTORIES true RELATIVE ${ROOT}/src ${ROOT}/src/*)
foreach(entry IN LISTS src_entries)
  if(IS_DIRECTORY ${ROOT}/src/${entry} AND NOT entry IN_LIST LAYERS)
    message(SEND_ERROR "src/${entry}: a folder with no library among the build's layers")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

file(GLOB_RECURSE files RELATIVE ${ROOT}
     ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp
     ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)
foreach(file IN LISTS files)
  if(file MATCHES "^src/platform/")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include")
  set(own "")
  if(file MATCHES "^src/([a-z_0-9]+)/" AND CMAKE_MATCH_1 IN_LIST LAYERS)
    set(own "${CMAKE_MATCH_1}")
  endif()
  foreach(line IN LISTS includes)
    if(line MATCHES "${LIBRARY_HEADER}")
      message(SEND_ERROR "${file}: a platform library header outside src/platform: ${line}")
      math(EXPR failures "${failures} + 1")
    elseif(file MATCHES "^(src|tools)/" AND line MATCHES "\"platform/[a-z_0-9]+_testing\\.h\"")
      message(SEND_ERROR "${file}: a test hook of the platform layer outside the tests: ${line}")
      math(EXPR failures "${failures} + 1")
    elseif(own AND line MATCHES "\"([a-z_0-9]+)/[a-z_0-9]+\\.h\"")
      set(target "${CMAKE_MATCH_1}")
      if(target IN_LIST LAYERS AND NOT target STREQUAL own AND NOT target IN_LIST REACHABLE_${own})
        message(SEND_ERROR "${file}: includes from ${target}/, which the ${own} library does not link")
        math(EXPR failures "${failures} + 1")
      endif()
    endif()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} fault(s) break the layers")
endif()
