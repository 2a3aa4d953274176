velkor_benchmark(bench_editor_regenerate SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_regenerate.cpp
  LIBS velkor_editor velkor_test_support)
