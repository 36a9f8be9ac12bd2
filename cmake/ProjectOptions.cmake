# Warning and sanitizer settings for the project's own targets.
add_library(telvana_options INTERFACE)
target_compile_options(telvana_options INTERFACE
  -Wall -Wextra -Wpedantic -Werror
  -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(telvana_options INTERFACE -Wno-gnu-zero-variadic-macro-arguments)
endif()
target_compile_definitions(telvana_options INTERFACE QT_NO_KEYWORDS)

if(TELVANA_SANITIZE)
  set(TELVANA_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${TELVANA_SAN_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
if(TELVANA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TELVANA_FUZZ needs clang")
  endif()
  # Coverage instrumentation for everything the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# telvana_add_library(name SOURCES... LIBS...): one static library per subsystem folder.
function(telvana_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE telvana_options)
endfunction()
