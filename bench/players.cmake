velkor_benchmark(bench_players SOURCES ${CMAKE_CURRENT_LIST_DIR}/players.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp ENGINE LIBS velkor_test_support)
