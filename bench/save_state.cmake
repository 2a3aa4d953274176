velkor_benchmark(bench_save_state SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_state.cpp ENGINE
  LIBS velkor_test_support)
