velkor_benchmark(bench_spells SOURCES ${CMAKE_CURRENT_LIST_DIR}/spells.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp ENGINE LIBS velkor_test_support)
