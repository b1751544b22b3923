# Every header compiles on its own: one generated unit per header, which
# includes it twice (the second include finds the guard), built by the target
# v9_headers. A header that leans on what its includer happened to include
# before it fails here, not in the next file that includes it first.
#
# Not part of the default build: the units read the standard library and the
# framework once per header: about eight minutes on two cores with an
# empty compiler cache. Run it with `cmake --build build --target v9_headers`.

# The headers of the Qt presentation and of the screen tests need Qt.
find_package(Qt6 QUIET COMPONENTS Widgets Test OPTIONAL_COMPONENTS PrintSupport)
if(NOT V9_WITH_QT OR NOT Qt6Widgets_FOUND OR NOT Qt6Test_FOUND)
  return()
endif()
file(GLOB_RECURSE v9_headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/*.h)
list(FILTER v9_headers EXCLUDE REGEX "^(build[^/]*|Testing|\\.[^/]*)/")
set(v9_header_units)
foreach(header ${v9_headers})
  string(REGEX REPLACE "\\.h$" ".cpp" unit "${CMAKE_BINARY_DIR}/headers/${header}")
  file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${header}\"\n#include \"${header}\"\n" @ONLY)
  list(APPEND v9_header_units ${unit})
endforeach()
add_library(v9_headers OBJECT EXCLUDE_FROM_ALL ${v9_header_units})
v9_apply_options(v9_headers)
target_compile_options(v9_headers PRIVATE -O0 -g0)
set_target_properties(v9_headers PROPERTIES UNITY_BUILD OFF)
target_link_libraries(v9_headers PRIVATE GTest::gtest Qt6::Widgets)
target_include_directories(v9_headers SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
if(Qt6PrintSupport_FOUND)
  target_link_libraries(v9_headers PRIVATE Qt6::PrintSupport)
endif()
