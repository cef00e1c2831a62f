# Checks the library layers of a source tree and the includes of the targets built beside it:
#   cmake -DSOURCE_DIR=<root>/src -DLAYERS=system,compoundfile,... [-DUSES=compoundfile:system|app:...]
#         [-DTARGETS=<file>] -P CheckLayers.cmake
# Both include forms are read, "folder/header.h" and <folder/header.h>: every target has src/ on its
# include path, so either reaches a library. An include whose first folder is a library of src/ uses
# that library; any other angle include is a system header (<vector>, <sqlite3.h>,
# <QtWidgets/QWidget>) and passes.
# LAYERS lists the library folders from the bottom up. A header or source of one folder (its
# subfolders too) may use its own folder and folders listed before it only, and may not include
# "folder/header.h" of a folder that is no library; every folder of src/ must be a listed library.
# USES, when given, names for each library the folders it declares it uses (a library missing from
# USES declares none). A library declares exactly the libraries its own headers and sources include:
# an include of an undeclared one is a fault, and so is a declared use that none of them includes,
# even when that library is reached through another declared one (which links it along anyway).
# TARGETS, when given, is a file of qx_layer_target(NAME SOURCES files... LIBRARIES folders...
# INCLUDES folders...) calls, paths relative to the folder above SOURCE_DIR: the programs and
# libraries outside src/, each with the libraries of src/ it links (directly or through what it
# links) and the project folders on its include path. A source of such a target, and every header
# of its own it includes (next to the including file or in one of those folders), may use only the
# libraries the target links; a quoted "folder/header.h" that is neither is a fault.
# Fails with one line per fault.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "CheckLayers.cmake needs SOURCE_DIR and LAYERS")
endif()
get_filename_component(root "${SOURCE_DIR}" DIRECTORY)
get_filename_component(src "${SOURCE_DIR}" NAME)
string(REPLACE "," ";" layers "${LAYERS}")

set(rank 0)
foreach(layer IN LISTS layers)
  set(rank_${layer} ${rank})
  math(EXPR rank "${rank} + 1")
endforeach()
string(REPLACE ";" ", " order "${layers}")

if(DEFINED USES)
  string(REPLACE "|" ";" declarations "${USES}")
  foreach(layer IN LISTS layers)
    set(uses_${layer} "")
  endforeach()
  foreach(declaration IN LISTS declarations)
    string(REGEX MATCH "^([^:]+):(.*)$" matched "${declaration}")
    string(REPLACE "," ";" uses_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endforeach()
endif()

# read_includes(FILE OUT): the includes of FILE as written, "path" or <path>. Headers that several
# targets include are read once.
set(include_line "^[ \t]*#[ \t]*include[ \t]*([<\"][^>\"]*[>\"])")
function(read_includes file out)
  get_property(known GLOBAL PROPERTY "includes_${file}" SET)
  if(NOT known)
    file(STRINGS "${file}" lines REGEX "${include_line}")
    set(includes "")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "${include_line}" matched "${line}")
      list(APPEND includes "${CMAKE_MATCH_1}")
    endforeach()
    set_property(GLOBAL PROPERTY "includes_${file}" "${includes}")
  endif()
  get_property(includes GLOBAL PROPERTY "includes_${file}")
  set(${out} "${includes}" PARENT_SCOPE)
endfunction()

# split_include(INCLUDE): sets quoted (true for "path"), path, and library (the library of src/ the
# path starts with, empty for any other).
macro(split_include include)
  string(SUBSTRING "${include}" 0 1 form)
  string(REGEX REPLACE "^.(.*).$" "\\1" path "${include}")
  set(quoted FALSE)
  if(form STREQUAL "\"")
    set(quoted TRUE)
  endif()
  set(library "")
  if(path MATCHES "^([^/]+)/")
    if(DEFINED rank_${CMAKE_MATCH_1})
      set(library "${CMAKE_MATCH_1}")
    endif()
  endif()
endmacro()

set(faults "")
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}" AND NOT DEFINED rank_${entry})
    list(APPEND faults "${src}/${entry}/ is no library: declare it with qx_library in its layer")
  endif()
endforeach()

foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${layer}/*.h"
       "${SOURCE_DIR}/${layer}/*.cpp")
  list(SORT files)
  set(included "")
  foreach(file IN LISTS files)
    read_includes("${SOURCE_DIR}/${file}" includes)
    foreach(include IN LISTS includes)
      split_include("${include}")
      if(library STREQUAL "")
        if(quoted AND path MATCHES "/")
          list(APPEND faults "${src}/${file} includes ${include}, which is in no library of ${src}/")
        endif()
        continue()
      endif()
      list(APPEND included ${library})
      if(rank_${library} GREATER rank_${layer})
        list(APPEND faults
             "${src}/${file} includes ${include}: ${layer} may not use ${library}, a library above it")
      elseif(DEFINED USES AND NOT library STREQUAL layer AND NOT library IN_LIST uses_${layer})
        list(APPEND faults
             "${src}/${file} includes ${include}: ${layer} does not declare that it uses ${library}")
      endif()
    endforeach()
  endforeach()
  if(DEFINED USES)
    foreach(used IN LISTS uses_${layer})
      if(NOT used IN_LIST included)
        list(APPEND faults "${src}/${layer}/ declares that it uses ${used}, which none of its files includes")
      endif()
    endforeach()
  endif()
endforeach()

# qx_layer_target(NAME SOURCES files... LIBRARIES folders... INCLUDES folders...): checks one target
# outside src/, following the headers of its own that its sources include.
function(qx_layer_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;INCLUDES" ${ARGN})
  set(target_faults "")
  set(pending ${ARG_SOURCES})
  set(seen "")
  while(pending)
    list(POP_FRONT pending file)
    if(file IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${file}")
    get_filename_component(here "${file}" DIRECTORY)
    read_includes("${root}/${file}" includes)
    foreach(include IN LISTS includes)
      split_include("${include}")
      if(NOT library STREQUAL "")
        if(NOT library IN_LIST ARG_LIBRARIES)
          list(APPEND target_faults "${file} includes ${include}: ${name} does not link ${library}")
        endif()
        continue()
      endif()
      # Quoted, a header is looked for next to the including file first; both forms then look in
      # the include folders.
      set(folders ${ARG_INCLUDES})
      if(quoted)
        list(PREPEND folders "${here}")
      endif()
      set(header "")
      foreach(folder IN LISTS folders)
        if(EXISTS "${root}/${folder}/${path}" AND NOT IS_DIRECTORY "${root}/${folder}/${path}")
          cmake_path(SET header NORMALIZE "${folder}/${path}")
          break()
        endif()
      endforeach()
      if(header)
        list(APPEND pending "${header}")
      elseif(quoted AND path MATCHES "/")
        list(APPEND target_faults
             "${file} includes ${include}, which is neither in a library of ${src}/ nor a header of ${name}")
      endif()
    endforeach()
  endwhile()
  set_property(GLOBAL APPEND PROPERTY target_faults ${target_faults})
endfunction()

if(TARGETS)
  include("${TARGETS}")
  get_property(target_faults GLOBAL PROPERTY target_faults)
  list(APPEND faults ${target_faults})
endif()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Library layers broken (from the bottom up: ${order}):\n  ${text}")
endif()
