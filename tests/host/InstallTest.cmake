# Installs the build into a fresh prefix and runs the installed qxconvert there, which must find
# the converter beside it and convert a sample document:
#   cmake -DBINARY_DIR=<build> -DWORK=<folder> -P InstallTest.cmake
# WORK is emptied first; the prefix, the document and the folders the conversion writes are made
# there.

cmake_minimum_required(VERSION 3.25)

foreach(name BINARY_DIR WORK)
  if(NOT ${name})
    message(FATAL_ERROR "InstallTest.cmake needs ${name}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the install failed:\n${output}")
endif()
foreach(program qxconvert ConvertQxwToQZ3)
  if(NOT EXISTS ${prefix}/bin/${program})
    message(FATAL_ERROR "the install put no ${program} in ${prefix}/bin:\n${output}")
  endif()
endforeach()

execute_process(COMMAND ${prefix}/bin/qxconvert --help RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "^usage: qxconvert ")
  message(FATAL_ERROR "the installed qxconvert --help gave ${result}:\n${output}")
endif()

# The conversion's folders below WORK, and no converter named but the one beside qxconvert.
execute_process(COMMAND ${BINARY_DIR}/tools/qxwsample ${WORK}/sample.qxw RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qxwsample gave ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=QX_CONVERTER --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        QX_PROGRAMDATA=${WORK}/programdata XDG_CONFIG_HOME=${WORK}/config
                        QX_WINDOWS_DIR=${WORK}/windows TMPDIR=${WORK}
                        ${prefix}/bin/qxconvert ${WORK}/sample.qxw
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "qxconvert: new document ${WORK}/sample.qx3 "
   OR NOT EXISTS ${WORK}/sample.qx3)
  message(FATAL_ERROR "the installed qxconvert gave ${result}:\n${output}")
endif()
