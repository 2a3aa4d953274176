velkor_benchmark(bench_world_effects SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_effects.cpp ENGINE
  LIBS velkor_test_support)
