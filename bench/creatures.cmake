velkor_benchmark(bench_creatures SOURCES ${CMAKE_CURRENT_LIST_DIR}/creatures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp ENGINE LIBS velkor_test_support)
