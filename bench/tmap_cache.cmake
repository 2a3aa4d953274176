velkor_benchmark(bench_tmap_cache SOURCES ${CMAKE_CURRENT_LIST_DIR}/tmap_cache.cpp ENGINE LIBS velkor_test_support)
