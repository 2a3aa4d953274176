velkor_benchmark(bench_draw_game_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/draw_game_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp ENGINE LIBS velkor_test_support)
