velkor_benchmark(bench_computer_wizards SOURCES ${CMAKE_CURRENT_LIST_DIR}/computer_wizards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/allocation_counter.cpp ENGINE LIBS velkor_test_support)
