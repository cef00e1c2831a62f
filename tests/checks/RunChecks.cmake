# Builds the small project beside it with the checks every build of the project runs
# (cmake/QxTargets.cmake), and holds them to what they must find there:
#   cmake -DQX_CMAKE_DIR=<project>/cmake -DLAYOUT=<project>/.clang-format -DWORK=<folder>
#         -DGENERATOR=<generator> -DCXX=<compiler> -DCHECK=layers|layout -P RunChecks.cmake
# layers: the build's layer check fails on the tool, which includes a header of a library it does
#         not link (the build hands the check its targets).
# layout: the build's layout check passes the project as it is, and each time a header or a source
#         is put off the layout it runs again and fails, naming that file; put right, it passes.
# WORK is emptied first; the project is copied there with the layout and built there.

cmake_minimum_required(VERSION 3.25)

foreach(name QX_CMAKE_DIR LAYOUT WORK GENERATOR CXX CHECK)
  if(NOT ${name})
    message(FATAL_ERROR "RunChecks.cmake needs ${name}")
  endif()
endforeach()
set(source ${WORK}/project)
set(build ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
file(COPY ${CMAKE_CURRENT_LIST_DIR}/project/ DESTINATION ${source})
file(COPY ${LAYOUT} DESTINATION ${source})

execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
                        -DQX_CMAKE_DIR=${QX_CMAKE_DIR}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the project could not be configured:\n${output}")
endif()

# build(TARGET PASSES [REGEX]): builds the target, which must pass (PASSES true) or fail with an
# output that matches REGEX.
function(build target passes)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(passes AND NOT result EQUAL 0)
    message(FATAL_ERROR "${target} failed:\n${output}")
  elseif(NOT passes AND (result EQUAL 0 OR NOT output MATCHES "${ARGV2}"))
    message(FATAL_ERROR "${target} did not fail with \"${ARGV2}\":\n${output}")
  endif()
endfunction()

if(CHECK STREQUAL "layers")
  build(qx_check_layers FALSE "\n +tools/Tool.cpp includes \"high/High.h\": tool does not link high\n")
elseif(CHECK STREQUAL "layout")
  build(qx_check_layout TRUE)
  foreach(file src/low/Low.h src/high/High.cpp)
    file(READ ${source}/${file} content)
    file(WRITE ${source}/${file} "${content}int  Off( int value );\n")
    build(qx_check_layout FALSE "1 files are off the layout of .clang-format.*\n +${file}\n")
    file(WRITE ${source}/${file} "${content}")
    build(qx_check_layout TRUE)
  endforeach()
else()
  message(FATAL_ERROR "RunChecks.cmake: no check \"${CHECK}\"")
endif()
