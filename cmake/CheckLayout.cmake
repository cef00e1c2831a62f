# Checks that C and C++ files follow the layout .clang-format writes down:
#   cmake -DCLANG_FORMAT=<clang-format> -DSOURCE_DIR=<project> -DFILES=<list file> -DSTAMP=<file> -P CheckLayout.cmake
# FILES holds one path a line, relative to SOURCE_DIR. Fails with the files that are off the layout
# (`clang-format -i` puts them right); touches STAMP when none is.
# clang-format's exit status says whether a file is off the layout (--Werror); its report only
# names them, so that a report read wrong cannot pass a file.

cmake_minimum_required(VERSION 3.25)

if(NOT CLANG_FORMAT OR NOT SOURCE_DIR OR NOT FILES OR NOT STAMP)
  message(FATAL_ERROR "CheckLayout.cmake needs CLANG_FORMAT, SOURCE_DIR, FILES and STAMP")
endif()
file(STRINGS "${FILES}" files)
if(NOT files)
  message(FATAL_ERROR "CheckLayout.cmake: ${FILES} lists no file")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result ERROR_VARIABLE report)
if(result EQUAL 0)
  file(TOUCH "${STAMP}")
  return()
endif()
string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error: code should be clang-formatted" lines "${report}")
set(off_layout "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE ":[0-9]+:[0-9]+: error: .*$" "" file "${line}")
  list(APPEND off_layout "${file}")
endforeach()
list(REMOVE_DUPLICATES off_layout)
if(NOT off_layout)
  message(FATAL_ERROR "clang-format could not check the layout:\n${report}")
endif()
list(LENGTH off_layout count)
list(JOIN off_layout "\n  " text)
message(FATAL_ERROR "${count} files are off the layout of .clang-format (clang-format -i puts them right):\n  ${text}")
