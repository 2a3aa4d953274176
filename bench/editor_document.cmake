velkor_benchmark(bench_editor_document SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_document.cpp
  LIBS velkor_editor velkor_world velkor_test_support)
