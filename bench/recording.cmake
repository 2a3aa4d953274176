velkor_benchmark(bench_recording SOURCES ${CMAKE_CURRENT_LIST_DIR}/recording_bench.cpp ENGINE
  LIBS velkor_test_support)
