# Sequence codec, KVXSEQZ4 reader and conversion benchmarks. The codec comparison needs
# liblzma, libzstd and liblz4 (scripts/install-deps.sh installs them).
pkg_check_modules(SEQZ_BENCH_CODECS IMPORTED_TARGET liblzma libzstd liblz4)
set(seqz_fixture ${CMAKE_CURRENT_LIST_DIR}/seqz_fixture.cpp)
if(SEQZ_BENCH_CODECS_FOUND)
  velkor_benchmark(bench_seqz SOURCES ${CMAKE_CURRENT_LIST_DIR}/seqz_codec.cpp ${seqz_fixture}
    LIBS velkor_test_support velkor_sequences PkgConfig::SEQZ_BENCH_CODECS)
else()
  message(STATUS "bench_seqz skipped: liblzma, libzstd or liblz4 missing")
endif()
velkor_benchmark(bench_z4reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/seqz_z4reader.cpp ${seqz_fixture}
  LIBS velkor_test_support velkor_sequences)
velkor_benchmark(bench_convert SOURCES ${CMAKE_CURRENT_LIST_DIR}/seqz_convert.cpp ${seqz_fixture}
  LIBS velkor_test_support velkor_sequences)
