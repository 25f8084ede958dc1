# Packages a user installs (cpack --preset linux-i386 | windows-i686): on
# Linux a .deb of the library, the header and the build-system files; for
# Windows a zip of zavo.dll with the header and the README, all a host
# needs beside it.
set(CPACK_PACKAGE_NAME zavo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  install(FILES $<TARGET_FILE:zavo> ${PROJECT_SOURCE_DIR}/include/zavo.h ${PROJECT_SOURCE_DIR}/README.md
    DESTINATION . COMPONENT plugin EXCLUDE_FROM_ALL)
  # the zip holds that component only, not the import library or CMake files
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};zavo;plugin;/")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "zavo developers")
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  # the library needs the C and maths libraries only, both in libc6
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "86")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  endif()
endif()

include(CPack)
