find_package(ZLIB REQUIRED)
velkor_benchmark(bench_rnc SOURCES ${CMAKE_CURRENT_LIST_DIR}/rnc_bench.cpp
  LIBS velkor_test_support velkor_shell ZLIB::ZLIB)
