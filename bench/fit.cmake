# bench_fit: the reference host's fit of a 60-point synthetic spectrum.
if(TARGET zavo_host_engine)
  add_executable(bench_fit ${CMAKE_CURRENT_LIST_DIR}/bench_fit.cpp)
  target_include_directories(bench_fit PRIVATE ${PROJECT_SOURCE_DIR}/tests/host)
  target_compile_definitions(bench_fit PRIVATE ZAVO_PLUGIN_PATH="$<TARGET_FILE:zavo>")
  target_link_libraries(bench_fit PRIVATE zavo_host_engine zavo_warnings benchmark::benchmark)
  zavo_needs_at_run_time(bench_fit zavo)
endif()

# bench_auto: fit --auto on seeded synthetic spectra against the fit from
# the truth, and on the bundled N87 spectra.
if(TARGET zavo_host_engine)
  add_executable(bench_auto ${CMAKE_CURRENT_LIST_DIR}/bench_auto.cpp)
  target_include_directories(bench_auto PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(bench_auto PRIVATE
    ZAVO_PLUGIN_PATH="$<TARGET_FILE:zavo>"
    ZAVO_N87_DIR="${PROJECT_SOURCE_DIR}/examples/n87-ferrite")
  target_link_libraries(bench_auto PRIVATE zavo_host_engine zavo_warnings benchmark::benchmark)
  zavo_needs_at_run_time(bench_auto zavo)
endif()
