# Checks that C and C++ files follow the layout .clang-format writes down:
#   cmake -DCLANG_FORMAT=<clang-format> -DSOURCE_DIR=<project> -DFILES=<list file> -DSTAMP=<file> -P CheckLayout.cmake
# FILES holds one path a line, relative to SOURCE_DIR. Fails with the files that are off the layout
# (`clang-format -i` puts them right); touches STAMP when none is.

if(NOT CLANG_FORMAT OR NOT SOURCE_DIR OR NOT FILES OR NOT STAMP)
  message(FATAL_ERROR "CheckLayout.cmake needs CLANG_FORMAT, SOURCE_DIR, FILES and STAMP")
endif()
file(STRINGS "${FILES}" files)
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run ${files}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result ERROR_VARIABLE report)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "clang-format could not check the layout:\n${report}")
endif()
string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: warning: code should be clang-formatted" lines "${report}")
set(off "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE ":[0-9]+:[0-9]+: warning: .*$" "" file "${line}")
  list(APPEND off "${file}")
endforeach()
list(REMOVE_DUPLICATES off)
if(off)
  list(LENGTH off count)
  list(JOIN off "\n  " text)
  message(FATAL_ERROR "${count} files are off the layout of .clang-format (clang-format -i puts them right):\n  ${text}")
endif()
file(TOUCH "${STAMP}")
