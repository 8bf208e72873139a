# How the tree is compiled. Every production target links project_options;
# tests and benchmarks link project_warnings only, as they build their texts
# from plain literals.

option(MIRRORBOARD_WARNINGS_AS_ERRORS "Fail the build on any compiler warning" OFF)

# clang-tidy (scripts/check) reads the compile commands of the build.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_library(project_warnings INTERFACE)
if(MSVC)
  # The sources are UTF-8, the captions Chinese.
  target_compile_options(project_warnings INTERFACE /W4 /utf-8 $<$<BOOL:${MIRRORBOARD_WARNINGS_AS_ERRORS}>:/WX>)
else()
  target_compile_options(project_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
                                                    -Wnon-virtual-dtor -Woverloaded-virtual
                                                    $<$<BOOL:${MIRRORBOARD_WARNINGS_AS_ERRORS}>:-Werror>)
endif()

add_library(project_options INTERFACE)
target_link_libraries(project_options INTERFACE project_warnings)
# Every conversion between text, bytes and addresses is spelt out,
# concatenations build their result once, and nothing Qt 6.4 deprecates is
# available (Qt 6.4 reads the _BEFORE spelling, later versions _UP_TO).
target_compile_definitions(project_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_STRICT_ITERATORS
  QT_DISABLE_DEPRECATED_BEFORE=0x060400
  QT_DISABLE_DEPRECATED_UP_TO=0x060400)

include("${CMAKE_CURRENT_LIST_DIR}/Sanitize.cmake")
