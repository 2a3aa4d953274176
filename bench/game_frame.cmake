velkor_benchmark(bench_game_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_frame.cpp ENGINE
  LIBS velkor_test_support)
