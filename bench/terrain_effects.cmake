velkor_benchmark(bench_terrain_effects SOURCES ${CMAKE_CURRENT_LIST_DIR}/terrain_effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp ENGINE LIBS velkor_test_support)
