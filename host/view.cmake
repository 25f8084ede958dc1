# `zavo view`: the request handlers in a library of their own, linked into
# the program (tested and fuzzed without a server); the access checks and the
# page's files in another, linked into the module of the HTTP server
# (cpp-httplib), which the command loads as it runs (module_loader.h).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)

# The page and the vendored plotting library, compiled in: the server reads
# nothing from storage but the data files it is given.
set(view_page_files
  /index.html=web/index.html
  /app.js=web/app.js
  /app.css=web/app.css
  /vendor/uPlot.iife.min.js=web/vendor/uplot/uPlot.iife.min.js
  /vendor/uPlot.min.css=web/vendor/uplot/uPlot.min.css)
set(view_page_sources "")
foreach(entry IN LISTS view_page_files)
  string(REGEX REPLACE "^[^=]*=" "" path "${entry}")
  list(APPEND view_page_sources ${CMAKE_CURRENT_SOURCE_DIR}/${path})
endforeach()
list(JOIN view_page_files "|" view_page_arg)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/view_page.cpp
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/view_page.cpp -DHEADER=view_page.h
          -DFUNCTION=find_page_file -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR} "-DFILES=${view_page_arg}"
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
  DEPENDS ${view_page_sources} ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
  COMMENT "Embedding the page of zavo view"
  VERBATIM)

add_library(zavo_host_view STATIC view_api.cpp)
target_include_directories(zavo_host_view PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zavo_host_view PUBLIC zavo_host_engine PRIVATE zavo_warnings nlohmann_json::nlohmann_json)

add_library(zavo_host_view_access STATIC view_access.cpp ${CMAKE_CURRENT_BINARY_DIR}/view_page.cpp)
target_include_directories(zavo_host_view_access PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(zavo_host_view_access PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(zavo_host_view_access PRIVATE zavo_warnings)

zavo_add_module(zavo_view_module view view_server.cpp)
target_link_libraries(zavo_view_module PRIVATE zavo_host_view_access PkgConfig::HTTPLIB Threads::Threads)

target_sources(zavo_cli PRIVATE command_view.cpp view_module.cpp)
target_link_libraries(zavo_cli PRIVATE zavo_host_view nlohmann_json::nlohmann_json)
