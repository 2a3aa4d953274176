velkor_benchmark(bench_update_all_things SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_all_things.cpp ENGINE
  LIBS velkor_test_support)
