velkor_benchmark(bench_map_hud SOURCES ${CMAKE_CURRENT_LIST_DIR}/map_hud.cpp ENGINE LIBS velkor_test_support)
