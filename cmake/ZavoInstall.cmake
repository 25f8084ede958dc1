# Install rules, a CMake package config (find_package(zavo) gives
# zavo::zavo, and zavo::headers for a host that loads the plug-in at run
# time) and a pkg-config file; with the host, the program, its man page and
# its bash completion.
include(CMakePackageConfigHelpers)

install(TARGETS zavo zavo_headers EXPORT zavoTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/zavo.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(ZAVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zavo)
install(EXPORT zavoTargets NAMESPACE zavo:: DESTINATION ${ZAVO_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zavoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zavoConfig.cmake INSTALL_DESTINATION ${ZAVO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zavoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zavoConfig.cmake ${PROJECT_BINARY_DIR}/zavoConfigVersion.cmake
  DESTINATION ${ZAVO_CMAKE_DIR})

# The prefix is found relative to the .pc file, so the package works
# wherever `cmake --install --prefix` puts it.
file(RELATIVE_PATH ZAVO_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zavo.pc.in ${PROJECT_BINARY_DIR}/zavo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zavo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The reference host: bin/zavo finds the plug-in in the library directory
# through its path relative to bin (host/plugin_search.h), and its modules
# in the directory of their own below it (host/module_loader.h).
if(TARGET zavo_cli)
  install(TARGETS zavo_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS zavo_view_module zavo_plot_module LIBRARY DESTINATION ${ZAVO_MODULE_DIR})
  if(ZAVO_MAN_PAGE)
    install(FILES ${ZAVO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/host/zavo.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zavo)
endif()
