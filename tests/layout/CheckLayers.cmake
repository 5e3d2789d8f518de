# Reads the layer order of the root CMakeLists.txt (the foreach list under
# "Layers, lowest first") and every #include "folder/File.h" of the sources
# in those folders, and fails on an include that reaches a layer listed
# after the file's own. A file belongs to the nearest folder above it that is
# a layer (tools/kavro-jet/commands belongs to tools).
#   cmake -DSOURCE_DIR=<root of the tree> -P CheckLayers.cmake

cmake_minimum_required(VERSION 3.25)

file(READ "${SOURCE_DIR}/CMakeLists.txt" root)
string(REGEX MATCH "# Layers, lowest first[^\n]*\nforeach\\(layer([^)]*)\\)" found "${root}")
if(NOT found)
  message(FATAL_ERROR "no layer list (\"# Layers, lowest first\" and foreach(layer ...)) in ${SOURCE_DIR}/CMakeLists.txt")
endif()
string(REGEX REPLACE "[ \t\r\n]+" ";" layers "${CMAKE_MATCH_1}")
list(FILTER layers EXCLUDE REGEX "^$")

# The layer a path (a folder or a file, relative to the root) belongs to:
# its nearest ancestor folder in the list, or "" when none.
function(layer_of path out)
  set(dir "${path}")
  while(NOT dir STREQUAL "" AND NOT dir STREQUAL ".")
    list(FIND layers "${dir}" at)
    if(at GREATER -1)
      set(${out} "${dir}" PARENT_SCOPE)
      return()
    endif()
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(faults "")
set(checked 0)
foreach(layer IN LISTS layers)
  list(FIND layers "${layer}" own_rank)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    layer_of("${source}" owner)
    if(NOT owner STREQUAL layer)
      continue()  # a deeper layer's file, checked under its own layer
    endif()
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      get_filename_component(folder "${included}" DIRECTORY)
      layer_of("${folder}" target)
      if(target STREQUAL "")
        continue()  # not a layer's header (a generated file, a header beside the source)
      endif()
      list(FIND layers "${target}" target_rank)
      if(target_rank GREATER own_rank)
        string(APPEND faults "  ${source} includes ${included}: ${target} is above ${layer}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "includes that reach a layer above their own:\n${faults}")
endif()
list(JOIN layers ", " order)
message(STATUS "layers: ${checked} files in ${order} include no layer above their own")
