velkor_benchmark(bench_sprite_blit SOURCES ${CMAKE_CURRENT_LIST_DIR}/sprite_blit_bench.cpp ENGINE
                 LIBS velkor_test_support)
