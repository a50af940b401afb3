# The GLSL front end the inspector parses a stage with and instruments from its tree:
# Khronos' glslang, Debian's glslang-dev on Linux.
find_package(Threads REQUIRED)
find_package(glslang CONFIG)
if(NOT glslang_FOUND)
  message(FATAL_ERROR "glslang not found: install glslang-dev (tools/install-deps)")
endif()
add_library(zuna_glslang INTERFACE)
target_link_libraries(zuna_glslang INTERFACE glslang::glslang glslang::glslang-default-resource-limits)
