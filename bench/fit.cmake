# bench_fit: the reference host's fit of a 60-point synthetic spectrum.
if(TARGET zavo_host_engine)
  add_executable(bench_fit ${CMAKE_CURRENT_LIST_DIR}/bench_fit.cpp)
  target_include_directories(bench_fit PRIVATE ${PROJECT_SOURCE_DIR}/tests/host)
  target_compile_definitions(bench_fit PRIVATE ZAVO_PLUGIN_PATH="$<TARGET_FILE:zavo>")
  target_compile_options(bench_fit PRIVATE ${ZAVO_WARNING_FLAGS})
  target_link_libraries(bench_fit PRIVATE zavo_host_engine benchmark::benchmark)
  add_dependencies(bench_fit zavo)
endif()
