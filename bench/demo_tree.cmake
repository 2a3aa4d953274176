velkor_benchmark(bench_demo_tree SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_tree_bench.cpp ENGINE LIBS velkor_fixture_kit)
