# The install tree is the folder a user unpacks: the program at its root with the
# shipped shader set beside it, since Explorer starts a program in its own folder.
# CPack packs it into one archive per platform, named from the project's version.

if(WIN32)
  set(ZUNA_PACKAGE_OS windows)
  set(CPACK_GENERATOR ZIP)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}" ZUNA_PACKAGE_OS)
  set(CPACK_GENERATOR TGZ)
endif()
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" ZUNA_PACKAGE_ARCH)
# Windows names the same machine AMD64
if(ZUNA_PACKAGE_ARCH STREQUAL "amd64")
  set(ZUNA_PACKAGE_ARCH x86_64)
endif()

install(TARGETS zuna RUNTIME DESTINATION .)
if(TARGET zuna-snapshot)
  install(TARGETS zuna-snapshot RUNTIME DESTINATION .)
endif()
if(TARGET zuna-check)
  install(TARGETS zuna-check RUNTIME DESTINATION .)
endif()
if(TARGET zuna-live)
  install(TARGETS zuna-live RUNTIME DESTINATION .)
endif()
file(GLOB ZUNA_SHIPPED_SHADERS ${PROJECT_SOURCE_DIR}/data/*.fx)
install(FILES ${ZUNA_SHIPPED_SHADERS} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

# The gallery and the author's guide ship once they are in the tree; the package
# README speaks of them only then.
set(ZUNA_README_EXAMPLES "")
if(EXISTS ${PROJECT_SOURCE_DIR}/examples)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION .)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/README-examples.txt ZUNA_README_EXAMPLES)
endif()
set(ZUNA_README_GUIDE "")
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/shaders.md)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/shaders.md DESTINATION docs)
  file(READ ${PROJECT_SOURCE_DIR}/packaging/README-guide.txt ZUNA_README_GUIDE)
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt.in ${PROJECT_BINARY_DIR}/package/README.txt @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/README.txt DESTINATION .)

# The archive unpacks into one folder named like the archive
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${ZUNA_PACKAGE_OS}-${ZUNA_PACKAGE_ARCH}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Symbols are no use to a user: the Windows program shrinks to about 40 %
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
