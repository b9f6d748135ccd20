# Shared build settings and the helpers every folder uses.

find_program(VELLUMARK_CCACHE ccache)
if(VELLUMARK_CCACHE)
  # Precompiled headers need this sloppiness, or ccache never hits.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
      ${VELLUMARK_CCACHE})
endif()

# Unity builds: each target's sources compiled eight to a file, which halves a clean build's
# work, as most of a file's compile is the headers and templates it shares with its neighbours.
# A source that cannot share one (a file-scope name another source of its target also uses) is
# named in VELLUMARK_NO_UNITY.
set(CMAKE_UNITY_BUILD ON CACHE BOOL "Compile each target's sources in batches")
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")
set(VELLUMARK_NO_UNITY
  DataPackValidationTests.cpp
  MainSessionAITests.cpp
  MainSessionTests.cpp
  PagesAIProposalTests.cpp
  PagesBibleHTMLTests.cpp
  PagesCitationOperationsTests.cpp
  PagesEditablePasteTests.cpp
  PagesEditableRichTextTests.cpp
  PagesRichTextCodecTests.cpp
  RtfReader.cpp
  RtfTests.cpp
  RtfWriter.cpp
  SermonMaterialsController.cpp)

# Compiles the named sources of a target alone.
function(vellumark_unity_exclusions)
  foreach(source IN LISTS ARGN)
    get_filename_component(_name "${source}" NAME)
    if(_name IN_LIST VELLUMARK_NO_UNITY)
      set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

set(VELLUMARK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

# Shared precompiled headers: the standard, Qt and test-framework headers are compiled once per
# family of compile flags rather than once per target, which was most of a clean build's header
# work. GCC takes a precompiled header only under the flags it was made with, so there is one
# per family: libraries and tests, each plain and under the sanitizers. Called once the packages
# are found.
function(vellumark_pch_hosts)
  set(_families lib lib_sanitized)
  if(TARGET GTest::gtest)
    list(APPEND _families test test_sanitized)
  endif()
  foreach(family IN LISTS _families)
    set(host vellumark_pch_${family})
    add_library(${host} STATIC "${PROJECT_SOURCE_DIR}/cmake/pch_host.cpp")
    target_link_libraries(${host} PRIVATE Qt6::Core)
    target_compile_options(${host} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
    if(family MATCHES "^test")
      target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
      target_precompile_headers(${host} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/vellumark_test_pch.h")
    else()
      target_precompile_headers(${host} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/vellumark_pch.h")
    endif()
    if(family MATCHES "sanitized$")
      target_compile_options(${host} PRIVATE ${VELLUMARK_SANITIZER_FLAGS})
    endif()
  endforeach()
endfunction()

function(vellumark_common_options target)
  cmake_parse_arguments(O "NO_PCH;SANITIZE;TEST" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  get_target_property(_type ${target} TYPE)
  # A precompiled header costs more than it saves on the one- or two-file fuzz and
  # benchmark executables.
  if(NOT _type STREQUAL "INTERFACE_LIBRARY" AND NOT O_NO_PCH)
    set(_family lib)
    if(O_TEST AND TARGET vellumark_pch_test)
      set(_family test)
    endif()
    if(O_SANITIZE AND VELLUMARK_SANITIZE)
      set(_family ${_family}_sanitized)
    endif()
    target_precompile_headers(${target} REUSE_FROM vellumark_pch_${_family})
    # A shared header GCC refuses (other flags) would silently cost its whole compile again.
    target_compile_options(${target} PRIVATE -Winvalid-pch)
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
  vellumark_unity_exclusions(${A_SOURCES})
  target_include_directories(${A_NAME} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${A_NAME} PUBLIC ${A_DEPENDS})
  if(A_SANITIZE)
    vellumark_common_options(${A_NAME} SANITIZE)
    vellumark_sanitize(${A_NAME})
  else()
    vellumark_common_options(${A_NAME})
  endif()
endfunction()

# vellumark_test(NAME name SOURCES ... DEPENDS ... [GUI])
# One test executable per library, registered with CTest. GUI tests get an
# offscreen QApplication; the rest a QCoreApplication.
function(vellumark_test)
  cmake_parse_arguments(A "GUI;SANITIZE" "NAME" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  vellumark_unity_exclusions(${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${A_NAME} PRIVATE ${A_DEPENDS} vellumark_test_support vellumark_test_main_gui)
  else()
    target_link_libraries(${A_NAME} PRIVATE ${A_DEPENDS} vellumark_test_support vellumark_test_main_core)
  endif()
  # The test code itself is not instrumented: the sanitized libraries it links bring the
  # runtime and check their own code, and instrumenting every assertion macro doubled the
  # compile time of the tests for no finding.
  vellumark_common_options(${A_NAME} TEST)
  if(A_SANITIZE AND VELLUMARK_SANITIZE)
    target_link_options(${A_NAME} PRIVATE ${VELLUMARK_SANITIZER_FLAGS})
  endif()
  add_test(NAME ${A_NAME} COMMAND ${A_NAME} --gtest_brief=1)
  set_tests_properties(${A_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;VELLUMARK_SOURCE_DIR=${PROJECT_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=0"
    TIMEOUT 300)
endfunction()

# vellumark_folder_library(NAME name DEPENDS ... [OPTIONAL_DEPENDS ...] [SANITIZE])
# A library of every .h/.cpp in the calling folder (not its subfolders). Several pieces of
# work add files to one folder, so folders list their sources by pattern. Nothing is made
# while the folder has no source yet.
function(vellumark_folder_library)
  cmake_parse_arguments(A "SANITIZE" "NAME" "DEPENDS;OPTIONAL_DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT _sources)
    return()
  endif()
  set(_deps ${A_DEPENDS})
  foreach(dep IN LISTS A_OPTIONAL_DEPENDS)
    if(TARGET ${dep})
      list(APPEND _deps ${dep})
    endif()
  endforeach()
  if(A_SANITIZE)
    vellumark_library(NAME ${A_NAME} SOURCES ${_sources} DEPENDS ${_deps} SANITIZE)
  else()
    vellumark_library(NAME ${A_NAME} SOURCES ${_sources} DEPENDS ${_deps})
  endif()
endfunction()

# vellumark_folder_test(NAME name DEPENDS ... [GUI] [SANITIZE])
# One test executable of every .cpp in the calling test folder; fixtures beside them.
function(vellumark_folder_test)
  cmake_parse_arguments(A "GUI;SANITIZE" "NAME" "DEPENDS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT _sources)
    return()
  endif()
  set(_flags)
  if(A_GUI)
    list(APPEND _flags GUI)
  endif()
  if(A_SANITIZE)
    list(APPEND _flags SANITIZE)
  endif()
  vellumark_test(NAME ${A_NAME} SOURCES ${_sources} DEPENDS ${A_DEPENDS} ${_flags})
endfunction()

# vellumark_fuzz(NAME name SOURCES ... DEPENDS ... CORPUS dir)
# A fuzz entry point (LLVMFuzzerTestOneInput) built with g++ as a corpus-replay executable;
# CTest replays the seed corpus through it.
function(vellumark_fuzz)
  cmake_parse_arguments(A "" "NAME;CORPUS" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES} "${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp")
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPENDS})
  target_include_directories(${A_NAME} PRIVATE "${PROJECT_SOURCE_DIR}")
  vellumark_common_options(${A_NAME} NO_PCH)
  vellumark_sanitize(${A_NAME})
  if(VELLUMARK_BUILD_TESTS)
    add_test(NAME ${A_NAME}_replay COMMAND ${A_NAME} "${A_CORPUS}")
    set_tests_properties(${A_NAME}_replay PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" TIMEOUT 300)
  endif()
endfunction()

# vellumark_bench(NAME name SOURCES ... DEPENDS ...): built by CI, run by hand. Every benchmark
# executable also runs the reference workload that bench/README.md states its targets against.
function(vellumark_bench)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES} "${PROJECT_SOURCE_DIR}/bench/ReferenceWorkload.cpp")
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPENDS} Qt6::Core benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${A_NAME} PRIVATE "${PROJECT_SOURCE_DIR}")
  vellumark_common_options(${A_NAME} NO_PCH)
endfunction()

# Adds every subfolder of the calling folder that has a CMakeLists.txt.
function(vellumark_add_subfolders)
  file(GLOB _entries LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(entry IN LISTS _entries)
    if(IS_DIRECTORY "${entry}" AND EXISTS "${entry}/CMakeLists.txt")
      add_subdirectory("${entry}")
    endif()
  endforeach()
endfunction()
