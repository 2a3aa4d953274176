velkor_benchmark(bench_controls_dialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_dialog.cpp
  LIBS velkor_configurator velkor_test_support)
