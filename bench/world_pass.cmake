velkor_benchmark(bench_world_pass SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_pass.cpp ENGINE LIBS velkor_test_support)
