velkor_benchmark(bench_parallel_runner SOURCES ${CMAKE_CURRENT_LIST_DIR}/parallel_runner.cpp
  LIBS velkor_parallel_runner velkor_test_support)
if(TARGET fake_regression_child)
  add_dependencies(bench_parallel_runner fake_regression_child)
  target_compile_definitions(bench_parallel_runner PRIVATE
    FAKE_REGRESSION_CHILD="$<TARGET_FILE:fake_regression_child>")
else()
  # Without the tests' tree the fake child is built here.
  add_executable(bench_fake_regression_child ${PROJECT_SOURCE_DIR}/tests/regression/fake_regression_child.cpp)
  add_dependencies(bench_parallel_runner bench_fake_regression_child)
  target_compile_definitions(bench_parallel_runner PRIVATE
    FAKE_REGRESSION_CHILD="$<TARGET_FILE:bench_fake_regression_child>")
endif()
