velkor_benchmark(bench_world_helpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/world_helpers.cpp ENGINE)
