velkor_benchmark(bench_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/text.cpp ENGINE LIBS velkor_test_support)
