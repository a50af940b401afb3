# The GLSL front end the inspector parses a stage with and instruments from its tree:
# Khronos' glslang, Debian's glslang-dev on Linux, and for Windows the same version
# built from Debian's source package (tools/glslang.sh), found at ZUNA_GLSLANG_PREFIX.
find_package(Threads REQUIRED)
if(WIN32)
  set(ZUNA_GLSLANG_PREFIX "" CACHE PATH "Where glslang is installed for this build (tools/ builds it for MinGW)")
  if(ZUNA_GLSLANG_PREFIX)
    # Its own install, never the cross compiler's root
    find_package(glslang CONFIG PATHS ${ZUNA_GLSLANG_PREFIX} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  else()
    find_package(glslang CONFIG)
  endif()
  if(NOT glslang_FOUND)
    message(FATAL_ERROR "glslang not found: set ZUNA_GLSLANG_PREFIX to where it is installed (tools/build builds it for MinGW)")
  endif()
else()
  find_package(glslang CONFIG)
  if(NOT glslang_FOUND)
    message(FATAL_ERROR "glslang not found: install glslang-dev (tools/install-deps)")
  endif()
endif()
add_library(zuna_glslang INTERFACE)
target_link_libraries(zuna_glslang INTERFACE glslang::glslang glslang::glslang-default-resource-limits)
# NOTE: glslang is built without RTTI, and UBSan's vptr check needs the type info of
# every polymorphic class it meets, glslang's too
if(ZUNA_SANITIZE)
  target_compile_options(zuna_glslang INTERFACE -fno-sanitize=vptr)
endif()
