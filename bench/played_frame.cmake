velkor_benchmark(bench_played_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/played_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp ENGINE LIBS velkor_test_support)
