# Packages a user installs (cpack --preset default | linux-i386 |
# windows-i686): on Linux a .deb of the library, the header and the
# build-system files, with the host program, its man page and its bash
# completion where the host is built (amd64); for Windows a zip of zavo.dll
# with the header and the README, all a host needs beside it.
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
  # the install rules of no named component (CMake calls it Unspecified):
  # all but the Python module's (python/CMakeLists.txt)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};zavo;Unspecified;/")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "zavo developers")
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The plug-in libzavo evaluates the complex permittivity of an equivalent
circuit for dielectric spectroscopy: two distributed RC elements in series
with the sample, the sample a DC conductivity with universal dielectric
response, three Havriliak-Negami relaxations and eps-infinity, with or
without Dyre's hopping term.  Pure computation behind a small C interface,
for any curve-fitting host.")
  if(TARGET zavo_cli)
    string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
The reference host zavo lists, describes and evaluates the functions of
such a plug-in and fits measured spectra with them (Ceres Solver), with
result files, fitted curves and plots.")
  endif()
  # binaries stripped as Debian ships them; the library's shlibs file and
  # the ldconfig trigger (CPack's maintainer scripts call ldconfig as well).
  # The host's modules in lib/<multiarch>/zavo have no soname, being nobody's
  # to link: CPack leaves them out of the shlibs file, saying so.
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
  if(TARGET zavo_cli)
    # the host links Ceres and the C++ runtime, its modules PLplot and the
    # HTTP library: dpkg-shlibdeps finds their packages; PLplot's cairo
    # driver, which writes --plot's PNG and SVG, is loaded at run time and
    # named here
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS plplot-driver-cairo)
  else()
    # the library needs the C and maths libraries only, both in libc6
    set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "86")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  endif()
endif()

include(CPack)
