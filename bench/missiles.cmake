velkor_benchmark(bench_missiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/missiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp ENGINE LIBS velkor_test_support)
