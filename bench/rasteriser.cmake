velkor_benchmark(bench_rasteriser SOURCES ${CMAKE_CURRENT_LIST_DIR}/rasteriser_bench.cpp ENGINE LIBS velkor_test_support)
