# bench_view: the round trip of an evaluation through `zavo view`'s server,
# as its page makes one, for a 200-point spectrum.
if(TARGET zavo_cli AND TARGET PkgConfig::HTTPLIB)
  find_package(nlohmann_json REQUIRED)
  add_executable(bench_view ${CMAKE_CURRENT_LIST_DIR}/bench_view.cpp)
  target_compile_definitions(bench_view PRIVATE ZAVO_PROGRAM="$<TARGET_FILE:zavo_cli>")
  target_link_libraries(bench_view PRIVATE PkgConfig::HTTPLIB nlohmann_json::nlohmann_json zavo_warnings
                        benchmark::benchmark)
  zavo_needs_at_run_time(bench_view zavo_cli)
endif()
