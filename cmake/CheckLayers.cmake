# Checks the library layers of a source tree:
#   cmake -DSOURCE_DIR=<src> -DLAYERS=system,compoundfile,... [-DUSES=compoundfile:system|app:...] -P CheckLayers.cmake
# LAYERS lists the library folders from the bottom up. A header or source of one folder may include
# (as "folder/header.h") headers of its own folder and of folders listed before it only; every
# folder of the tree must be a listed library. USES, when given, names for each library the folders
# it declares it uses (a library missing from USES declares none), and an include of any other
# folder is a fault too. Fails with one line per fault.

cmake_policy(SET CMP0057 NEW)

if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "CheckLayers.cmake needs SOURCE_DIR and LAYERS")
endif()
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

set(faults "")
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}" AND NOT DEFINED rank_${entry})
    list(APPEND faults "src/${entry}/ is no library: declare it with qx_library in its layer")
  endif()
endforeach()

set(include_line "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/[^\"]*\"")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${layer}/*.h"
       "${SOURCE_DIR}/${layer}/*.cpp")
  list(SORT files)
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${include_line}")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "${include_line}" included "${line}")
      set(used "${CMAKE_MATCH_1}")
      string(REGEX MATCH "\"[^\"]*\"" header "${line}")
      if(NOT DEFINED rank_${used})
        list(APPEND faults "src/${file} includes ${header}, which is in no library of src/")
      elseif(rank_${used} GREATER rank_${layer})
        list(APPEND faults
             "src/${file} includes ${header}: ${layer} may not use ${used}, a library above it")
      elseif(DEFINED USES AND NOT used STREQUAL layer AND NOT used IN_LIST uses_${layer})
        list(APPEND faults
             "src/${file} includes ${header}: ${layer} does not declare that it uses ${used}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Library layers broken (from the bottom up: ${order}):\n  ${text}")
endif()
