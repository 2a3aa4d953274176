velkor_benchmark(bench_platform SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_bench.cpp
  LIBS velkor_test_support velkor_platform)
