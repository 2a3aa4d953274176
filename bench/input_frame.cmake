velkor_benchmark(bench_input_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp ENGINE LIBS velkor_test_support)
