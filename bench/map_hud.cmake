velkor_benchmark(bench_map_hud SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_hud.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp ENGINE LIBS velkor_test_support)
