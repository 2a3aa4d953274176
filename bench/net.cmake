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
