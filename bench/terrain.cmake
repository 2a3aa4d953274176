velkor_benchmark(bench_terrain SOURCES ${CMAKE_CURRENT_LIST_DIR}/terrain_bench.cpp
  LIBS velkor_test_support velkor_world velkor_shell)
