velkor_benchmark(bench_thing_sprites SOURCES ${CMAKE_CURRENT_LIST_DIR}/thing_sprites.cpp ENGINE LIBS velkor_test_support)
