# Project-wide compiler settings and helpers to declare libraries, programs and test suites.

add_library(qx_options INTERFACE)
target_compile_options(qx_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wimplicit-fallthrough)
if(QX_WERROR)
  target_compile_options(qx_options INTERFACE -Werror)
endif()
# At -O3, GCC 12 reports overlapping or overflowing memcpy/memmove inside libstdc++'s string and
# vector code where there is none (known false positives of that release).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(qx_options INTERFACE -Wno-restrict -Wno-stringop-overflow)
endif()
if(QX_SANITIZE)
  target_compile_options(qx_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(qx_options INTERFACE -fsanitize=address,undefined)
endif()
target_include_directories(qx_options INTERFACE ${PROJECT_SOURCE_DIR}/src)

# qx_library(NAME DIR DEPENDS ...): a static library of every source file in src/DIR (and its
# subfolders' headers). Libraries are declared from the bottom layer up; DEPENDS names every library
# of the project that the sources include directly (each declared before it) and the outside ones
# they use. qx_check_layers holds the sources to exactly that.
function(qx_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_property(declared GLOBAL PROPERTY QX_LIBRARY_TARGETS)
  set(uses "")
  foreach(dependency IN LISTS ARG_DEPENDS)
    if(dependency MATCHES "^qx_")
      if(NOT dependency IN_LIST declared)
        message(FATAL_ERROR "${name} depends on ${dependency}, which is not a library below it")
      endif()
      get_property(used_dir GLOBAL PROPERTY QX_LIBRARY_DIR_${dependency})
      list(APPEND uses ${used_dir})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QX_LIBRARY_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY QX_LIBRARY_DIRS ${dir})
  set_property(GLOBAL PROPERTY QX_LIBRARY_DIR_${name} ${dir})
  string(REPLACE ";" "," uses "${uses}")
  set_property(GLOBAL APPEND PROPERTY QX_LIBRARY_USES "${dir}:${uses}")
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp)
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE qx_options ${ARG_DEPENDS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC qx_options ${ARG_DEPENDS})
endfunction()

# qx_check_layers(): after the last qx_library. Every build checks that no source of src/ includes
# a header of a library above its own or of one its library does not declare, and that every
# folder of src/ is a declared library.
function(qx_check_layers)
  get_property(dirs GLOBAL PROPERTY QX_LIBRARY_DIRS)
  get_property(uses GLOBAL PROPERTY QX_LIBRARY_USES)
  string(REPLACE ";" "," layers "${dirs}")
  string(REPLACE ";" "|" uses "${uses}")
  add_custom_target(qx_check_layers ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src -DLAYERS=${layers} -DUSES=${uses}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the library layers of src/"
    VERBATIM)
endfunction()

# qx_test_suite(NAME DIR DEPENDS ... [ENV NAME=VALUE ...]): one GoogleTest program of every source
# file in tests/DIR; ENV adds variables to the environment of its tests only.
function(qx_test_suite name dir)
  cmake_parse_arguments(ARG "" "" "DEPENDS;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} qx_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # Every test runs under "cmake -E env": discovered tests keep only the first item of a list
  # given as their ENVIRONMENT property.
  set(emulator ${CMAKE_COMMAND} -E env QX_SOURCE_DIR=${PROJECT_SOURCE_DIR} QX_BINARY_DIR=${PROJECT_BINARY_DIR}
      TZ=Europe/Rome ${ARG_ENV})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()
