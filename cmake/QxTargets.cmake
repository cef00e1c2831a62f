# Project-wide compiler settings and helpers to declare libraries, programs and test suites. The
# checks of every build run the scripts beside this file, so that a test can build a small project
# with them (tests/checks/).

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

# qx_check_layers(): after every target of the project is declared. Every build checks that no
# source of src/ includes a header of a library above its own or of one its library does not
# declare, that each library includes every library it declares, that every folder of src/ is a
# declared library, and that the programs and libraries of the other folders (tests, tools,
# benchmarks, fuzz targets) include only the libraries they link. What those link is read from
# their own declarations here, once they are all made.
function(qx_check_layers)
  get_property(dirs GLOBAL PROPERTY QX_LIBRARY_DIRS)
  get_property(uses GLOBAL PROPERTY QX_LIBRARY_USES)
  string(REPLACE ";" "," layers "${dirs}")
  string(REPLACE ";" "|" uses "${uses}")
  get_property(folders DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  list(REMOVE_ITEM folders ${PROJECT_SOURCE_DIR}/src)
  set(declarations "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      _qx_layer_target(${target} declaration)
      string(APPEND declarations "${declaration}")
    endforeach()
  endwhile()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/LayerTargets.cmake CONTENT "${declarations}" @ONLY)
  add_custom_target(qx_check_layers ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src -DLAYERS=${layers} -DUSES=${uses}
            -DTARGETS=${PROJECT_BINARY_DIR}/LayerTargets.cmake -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckLayers.cmake
    COMMENT "Checking the library layers"
    VERBATIM)
endfunction()

# _qx_in_sources(PATH OUT): whether PATH is in the project's sources (not in a build folder inside them).
function(_qx_in_sources path out)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_project)
  cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE in_build)
  if(in_project AND NOT in_build)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# _qx_layer_target(TARGET OUT): the qx_layer_target call that CheckLayers.cmake reads for a target
# with sources: its sources, the libraries of src/ it links directly or through what it links, and
# the project folders outside src/ that these put on its include path. Empty for other targets.
function(_qx_layer_target target out)
  set(${out} "" PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  get_target_property(sources ${target} SOURCES)
  if(type STREQUAL "UTILITY" OR NOT sources)
    return()
  endif()
  get_target_property(base ${target} SOURCE_DIR)
  set(src_dir ${PROJECT_SOURCE_DIR}/src)
  set(files "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${base} NORMALIZE)
    _qx_in_sources("${source}" in_project)
    if(in_project)
      file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
      list(APPEND files ${source})
    endif()
  endforeach()
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(pending ${target} INTERFACE_LINK_LIBRARIES)
    get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
  else()
    get_target_property(pending ${target} LINK_LIBRARIES)
    get_target_property(includes ${target} INCLUDE_DIRECTORIES)
  endif()
  set(linked "")
  set(libraries "")
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(item IN_LIST linked)
      continue()
    endif()
    list(APPEND linked ${item})
    get_property(library GLOBAL PROPERTY QX_LIBRARY_DIR_${item})
    list(APPEND libraries ${library})
    get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND pending ${more})
    endif()
    get_target_property(more ${item} INTERFACE_INCLUDE_DIRECTORIES)
    if(more)
      list(APPEND includes ${more})
    endif()
  endwhile()
  set(folders "")
  foreach(folder IN LISTS includes)
    _qx_in_sources("${folder}" in_project)
    cmake_path(IS_PREFIX src_dir "${folder}" NORMALIZE in_src)
    if(in_project AND NOT in_src)
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
      list(APPEND folders ${folder})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(JOIN files " " files)
  list(JOIN libraries " " libraries)
  list(JOIN folders " " folders)
  set(${out} "qx_layer_target(${target}\n  SOURCES ${files}\n  LIBRARIES ${libraries}\n  INCLUDES ${folders})\n"
      PARENT_SCOPE)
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

# qx_check_layout(): every build checks that the C and C++ files of src/, tests/, tools/, bench/
# and fuzz/ follow .clang-format, again whenever one of them or the layout changes. The small
# trees of tests/layers/ and tests/layout/ are written off the layout on purpose and are left out.
function(qx_check_layout)
  find_program(QX_CLANG_FORMAT NAMES clang-format-14 clang-format REQUIRED)
  set(files "")
  foreach(folder IN ITEMS src tests tools bench fuzz)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.h
         ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.c)
    list(APPEND files ${found})
  endforeach()
  list(FILTER files EXCLUDE REGEX "^tests/(layers|layout)/")
  list(SORT files)
  list(JOIN files "\n" listed)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/LayoutFiles.txt CONTENT "${listed}\n" @ONLY)
  list(TRANSFORM files PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE inputs)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/layout.stamp
    COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${QX_CLANG_FORMAT} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DFILES=${PROJECT_BINARY_DIR}/LayoutFiles.txt -DSTAMP=${PROJECT_BINARY_DIR}/layout.stamp
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckLayout.cmake
    DEPENDS ${inputs} ${PROJECT_SOURCE_DIR}/.clang-format ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckLayout.cmake
            ${PROJECT_BINARY_DIR}/LayoutFiles.txt
    COMMENT "Checking the layout"
    VERBATIM)
  add_custom_target(qx_check_layout ALL DEPENDS ${PROJECT_BINARY_DIR}/layout.stamp)
endfunction()
