# Shared build settings and the helpers every folder uses.

find_program(VELLUMARK_CCACHE ccache)
if(VELLUMARK_CCACHE)
  # Precompiled headers need this sloppiness, or ccache never hits.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${VELLUMARK_CCACHE})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

set(VELLUMARK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

function(vellumark_common_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  get_target_property(_type ${target} TYPE)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/vellumark_pch.h")
  endif()
endfunction()

function(vellumark_sanitize target)
  if(VELLUMARK_SANITIZE)
    target_compile_options(${target} PRIVATE ${VELLUMARK_SANITIZER_FLAGS})
    target_link_options(${target} PUBLIC ${VELLUMARK_SANITIZER_FLAGS})
  endif()
endfunction()

# vellumark_library(NAME name SOURCES ... DEPENDS ...)
# One static library per folder; includes are written from the project root.
function(vellumark_library)
  cmake_parse_arguments(A "SANITIZE" "NAME" "SOURCES;DEPENDS" ${ARGN})
  add_library(${A_NAME} STATIC ${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPENDS})
  vellumark_common_options(${A_NAME})
  if(A_SANITIZE)
    vellumark_sanitize(${A_NAME})
  endif()
endfunction()

# vellumark_test(NAME name SOURCES ... DEPENDS ... [GUI])
# One test executable per library, registered with CTest. GUI tests get an
# offscreen QApplication; the rest a QCoreApplication.
function(vellumark_test)
  cmake_parse_arguments(A "GUI;SANITIZE" "NAME" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${A_NAME} PRIVATE ${A_DEPENDS} vellumark_test_support vellumark_test_main_gui)
  else()
    target_link_libraries(${A_NAME} PRIVATE ${A_DEPENDS} vellumark_test_support vellumark_test_main_core)
  endif()
  vellumark_common_options(${A_NAME})
  if(A_SANITIZE)
    vellumark_sanitize(${A_NAME})
  endif()
  add_test(NAME ${A_NAME} COMMAND ${A_NAME} --gtest_brief=1)
  set_tests_properties(${A_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;VELLUMARK_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=0"
    TIMEOUT 300)
endfunction()
