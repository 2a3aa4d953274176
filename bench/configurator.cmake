# The configurator's windows need an X display (xvfb-run in a shell without one).
velkor_benchmark(bench_configurator_dialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/configurator_dialogs.cpp
  LIBS velkor_configurator velkor_test_support)
