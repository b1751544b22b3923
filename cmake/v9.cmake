# Conventions shared by every target of the system.
#
# Narrow literals are CP932 in the program, as in the original ANSI build:
# sources are UTF-8 and the compiler converts every narrow literal.
set(V9_COMPILE_OPTIONS -Wall -Wextra -Wno-unused-parameter -finput-charset=UTF-8 -fexec-charset=CP932)
if(V9_SANITIZE)
  # Undefined behaviour ends the program at its first report, as a memory error does.
  list(APPEND V9_COMPILE_OPTIONS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # A report needs line tables, not variables. -Og keeps the passes that make
  # the instrumented code run near -O1's speed and compiles in about 0.6 of
  # -O1's time.
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    list(APPEND V9_COMPILE_OPTIONS -Og -g1)
  endif()
elseif(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  # Line tables (-g1) are what a crash's stack and a profile need; the full
  # set of variables and types took a fifth of every optimised compile, and
  # -O2 leaves most variables without a location anyway. CMAKE_BUILD_TYPE=Debug
  # gives the full set.
  list(APPEND V9_COMPILE_OPTIONS -g1)
endif()

# LLVM's linker where the machine has it: it links the test programs in about
# a quarter of the time of the GNU linker, with the same result.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld V9_HAVE_LLD)
if(V9_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Includes are written from the root of the tree ("link/core/frame.h"), so the
# root is every target's include path: an include path cannot keep one folder
# from naming another's headers. What a folder may include (the README's layout
# table, a folder's detail/ headers being its own) is held by tests/layers.
function(v9_apply_options target)
  target_compile_options(${target} PRIVATE ${V9_COMPILE_OPTIONS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# Unity builds: a library's or a test program's sources compile in batches,
# so the headers they share (Qt's, GoogleTest's, the framework's) are read once
# a batch. The batch files include the sources by their path from the root of
# the tree, so that a checkout in another folder compiles the same text and the
# compiler cache serves it. Names private to a source (an unnamed namespace,
# static functions) must therefore differ between the sources of one target.
# V9_UNITY=OFF compiles each source on its own.
option(V9_UNITY "Compile the sources of each library and test program in batches" ON)
set(V9_UNITY_BATCH 12 CACHE STRING "Sources per batch")
# A test program's sources share most of their headers (GoogleTest's, Qt's,
# the fixtures'), which take half of a batch's compile: larger batches read
# them fewer times.
set(V9_TEST_UNITY_BATCH 100 CACHE STRING "Sources per batch of a test program")

function(v9_unity_sources out name batch_size)
  set(batches)
  set(batch)
  set(count 0)
  set(index 0)
  list(SORT ARGN)
  foreach(src ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(APPEND batch "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL batch_size)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_batch${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "${batch}" @ONLY)
      list(APPEND batches ${file})
      set(batch)
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  if(count GREATER 0)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_batch${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${batch}" @ONLY)
    list(APPEND batches ${file})
  endif()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

# Each source is a main file that its batch includes, never a header shared by
# several units, so a type of an unnamed namespace used by a class there is no
# fault (the compiler takes the batch's sources for headers and warns).
function(v9_unity_options target count)
  if(V9_UNITY AND count GREATER 1)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# The shared libraries (the platform's, the emulator's, the plug-in): a call
# to the library's own function is bound when the library is linked, not
# looked up by name through every library of the process at load time or at
# the first call, and the compiler may inline it (-fno-semantic-interposition;
# the library's data is still reached through its address table, so a
# program's copy of it stays the one copy). Inline member functions are not
# exported: each module that uses one has its copy (their static variables
# stay one symbol of the process). A symbol the library needs and no library
# it links gives fails its link, not its load.
function(v9_shared_library_options target)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition -fvisibility-inlines-hidden)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
  if(NOT V9_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
endfunction()

# v9_library(<name> [SHARED] [DEPS <targets>...] [SOURCES <files>...])
# Without SOURCES the folder's *.cpp files are the sources, so new files need no edit here.
function(v9_library name)
  cmake_parse_arguments(A "SHARED" "" "DEPS;SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  set(sources ${A_SOURCES})
  list(LENGTH A_SOURCES n)
  if(V9_UNITY AND n GREATER 1)
    v9_unity_sources(sources ${name} ${V9_UNITY_BATCH} ${A_SOURCES})
  endif()
  if(A_SHARED)
    add_library(${name} SHARED ${sources})
    v9_shared_library_options(${name})
  else()
    add_library(${name} STATIC ${sources})
    # The folders' libraries go into the plug-in, the safety loader and the
    # tests: in the plug-in only what a header exports on purpose (the entry
    # point, the functions outside programs find by name) is a symbol of the
    # library. Declarations are not hidden, so the shared libraries' symbols
    # link as before.
    target_compile_options(${name} PRIVATE -fvisibility=hidden)
  endif()
  v9_apply_options(${name})
  v9_unity_options(${name} ${n})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# v9_subfolders(): adds each subfolder of the current folder that has a
# CMakeLists.txt of its own: a layer of its own with its own target (as
# trace/engine), whose sources the folder's own target does not take.
function(v9_subfolders)
  file(GLOB lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list ${lists})
    get_filename_component(dir ${list} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# v9_program(<name> [DEPS <targets>...] SOURCES <files>...)
function(v9_program name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  v9_apply_options(${name})
  if(A_DEPS)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
  endif()
endfunction()

# Test programs: unoptimised, with line tables only (-g1), which is what a
# failure's stack needs; full debug information doubled their compile time.
# The code under test keeps its own optimisation; the tests' own code at -O0
# compiles in 0.7 of the time of -O1 (0.3 of it under the sanitizers) and the
# suite runs about a tenth longer. CMAKE_BUILD_TYPE=Debug gives them the full
# set of debug information again.
set(V9_TEST_COMPILE_OPTIONS)
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  set(V9_TEST_COMPILE_OPTIONS -O0 -g1)
endif()
if(V9_SANITIZE)
  # The address checks of the tests' own code as calls instead of inline code:
  # the same checks, a sixth less compile time for their many assertions.
  list(APPEND V9_TEST_COMPILE_OPTIONS --param=asan-instrumentation-with-call-threshold=0)
  # Nor do they poison each block's locals at its end: the assertions' many
  # temporaries made that a sixth of their compile. An access to a local of
  # the system's own code after its block still ends the run.
  list(APPEND V9_TEST_COMPILE_OPTIONS -fno-sanitize-address-use-after-scope)
endif()

# v9_test(<name> [SCREENS] [DEPS <targets>...] [SOURCES <files>...]): one
# GoogleTest program. Without SOURCES its sources are the folder's *_test.cpp
# files; those named *_screens_test.cpp are the folder's on-screen tests (Qt's
# offscreen platform), which form the program given SCREENS and no other.
# Test programs live outside the program folder; helper programs a test starts
# (second processes) are built with v9_test_helper and found beside the test.
function(v9_test name)
  cmake_parse_arguments(A "SCREENS" "" "DEPS;SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    if(A_SCREENS)
      file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_screens_test.cpp)
    else()
      file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
      list(FILTER A_SOURCES EXCLUDE REGEX "_screens_test\\.cpp$")
    endif()
  endif()
  set(sources ${A_SOURCES})
  list(LENGTH A_SOURCES n)
  if(V9_UNITY AND n GREATER 1)
    v9_unity_sources(sources ${name} ${V9_TEST_UNITY_BATCH} ${A_SOURCES})
  endif()
  add_executable(${name} ${sources})
  v9_apply_options(${name})
  target_compile_options(${name} PRIVATE ${V9_TEST_COMPILE_OPTIONS})
  v9_unity_options(${name} ${n})
  if(V9_SANITIZE)
    # The records that mirror files and frames are packed; the assertions' macros
    # take their fields by reference, which is harmless on the machines we build
    # for. The tests' own code also goes without the null and pointer-overflow
    # checks, a quarter of its compile under the sanitizers: the address
    # sanitizer itself reports an access through a null or a wrapped pointer
    # where it happens. The system's own code keeps all three checks.
    target_compile_options(${name} PRIVATE -fno-sanitize=alignment,null,pointer-overflow)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # CTest starts the program once for each of its tests: linked at a fixed
  # address it has nothing to relocate when it starts (half a million
  # addresses in a sanitizer build, a quarter of its start).
  target_link_options(${name} PRIVATE -no-pie)
  # v9testpaths (tests/support) holds the folders of the build.
  target_link_libraries(${name} PRIVATE ${A_DEPS} v9testpaths GTest::gtest GTest::gtest_main)
  if(A_SCREENS)
    find_package(Qt6 QUIET COMPONENTS Widgets Test)
    # Qt's test library without the two folders its target defines for
    # QFINDTESTDATA, which no test uses: as absolute paths in the compile
    # command they kept the compiler cache from serving another checkout.
    target_link_libraries(${name} PRIVATE Qt6::Widgets $<TARGET_FILE:Qt6::Test>)
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} PRIVATE QT_TESTLIB_LIB)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

function(v9_test_helper name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  v9_apply_options(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
endfunction()

# The standard library's <chrono> holds one literal ("\u00b5s", the micro sign)
# that CP932 cannot hold, so every unit including it fails to compile with the
# CP932 execution charset. Put a copy with that suffix spelled "us" first on the
# system include path; nothing else of the header changes.
function(v9_chrono_compat)
  set(probe ${CMAKE_BINARY_DIR}/compat/probe.cpp)
  file(WRITE ${probe} "#include <chrono>\n")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -M ${probe}
                  OUTPUT_VARIABLE deps ERROR_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    return()
  endif()
  string(REGEX MATCH "[^ \t\n\\\\]*/chrono[ \t\n]" chrono_path "${deps}")
  string(STRIP "${chrono_path}" chrono_path)
  if(NOT EXISTS "${chrono_path}")
    return()
  endif()
  file(READ ${chrono_path} text)
  string(FIND "${text}" "\"\\u00b5s\"" at)
  if(at EQUAL -1)
    return()
  endif()
  string(REPLACE "\"\\u00b5s\"" "\"us\"" text "${text}")
  file(WRITE ${CMAKE_BINARY_DIR}/compat/include/chrono "${text}")
  set(V9_COMPAT_INCLUDE ${CMAKE_BINARY_DIR}/compat/include PARENT_SCOPE)
endfunction()
v9_chrono_compat()
if(V9_COMPAT_INCLUDE)
  list(PREPEND V9_COMPILE_OPTIONS -isystem ${V9_COMPAT_INCLUDE})
endif()
