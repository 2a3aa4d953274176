# The regression comparison: one game-state frame, and a whole checkpoint step.
set(state_compare_fixture ${CMAKE_CURRENT_LIST_DIR}/state_compare_fixture.cpp)
velkor_benchmark(bench_compare
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/state_compare_bench.cpp ${state_compare_fixture}
  LIBS velkor_test_support velkor_regression)
velkor_benchmark(bench_checkpoint
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/checkpoint_bench.cpp ${state_compare_fixture}
  LIBS velkor_test_support velkor_regression velkor_sequences)
