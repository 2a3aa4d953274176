velkor_benchmark(bench_editor_kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_kit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editor_screen_redraw.cpp
  LIBS velkor_editor_kit velkor_editor velkor_test_support)
add_dependencies(bench_editor_kit velkor_kiss_resources)
target_compile_definitions(bench_editor_kit PRIVATE VELKOR_PROGRAM_FOLDER="${VELKOR_PROGRAM_DIR}")
