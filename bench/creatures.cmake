velkor_benchmark(bench_creatures SOURCES ${CMAKE_CURRENT_LIST_DIR}/creatures.cpp ENGINE
  LIBS velkor_test_support)
