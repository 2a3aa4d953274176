velkor_benchmark(bench_buildings SOURCES ${CMAKE_CURRENT_LIST_DIR}/buildings.cpp ENGINE
  LIBS velkor_test_support)
