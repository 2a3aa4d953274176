# Network layer: framing and Unpack, and loopback round trips, each beside its reference in
# the same run. (That reissued commands do not pile up in the pending list is a test:
# net_dispatcher_test.)
velkor_benchmark(bench_net
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_frames_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/net_loopback_bench.cpp
  LIBS velkor_test_support velkor_net)

# The control server's idle cycle beside 15 empty receives, and with 1,000 held messages.
velkor_benchmark(bench_net_server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_server_bench.cpp
  LIBS velkor_test_support velkor_net)

# One token-ring turn of 2, 4 and 8 nodes (this process and 1, 3 or 7 test nodes) beside a
# raw TCP ping-pong between two processes and the same exchange on raw TCP between as many
# processes. The test nodes come with the test suite.
if(TARGET net_test_node)
  velkor_benchmark(bench_net_ring
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/net_ring_bench.cpp
    LIBS velkor_test_support velkor_net)
  add_dependencies(bench_net_ring net_test_node)
  target_compile_definitions(bench_net_ring PRIVATE NET_TEST_NODE_PATH="$<TARGET_FILE:net_test_node>")
endif()
