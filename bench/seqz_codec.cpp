// The sequence codec against xz (liblzma presets 6 and 9), zstd (3, and 19 with long-
// distance matching) and lz4 (default and HC 9) on the same corpora: the unpacked streams
// of a 2,000-frame KVXSEQZ4 sequence, 64 raw game-state frames, and the KVXSEQZ1 file of
// those frames. Each benchmark reports MB/s of unpacked bytes and, as counters, the packed
// size and the ratio.
#include "regression/sequence/seqz_codec.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <zstd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/seqz_fixture.h"
#include "tests/support/sequence_writers.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One row of the comparison: a name that becomes part of each registered benchmark's name, and a
// pack and unpack pair. Unpack is given the original size, and each unpacker allocates its output
// from that size rather than from anything read out of the packed data.
struct Codec {
  const char* name;
  std::function<Bytes(const Bytes&)> pack;
  std::function<Bytes(const Bytes&, size_t unpacked_size)> unpack;
};

// Packs into a buffer sized by lzma_stream_buffer_bound, the worst case for this input, then trims
// it to the bytes written. LZMA_CHECK_NONE stores no integrity check, so the measured size is only
// the packed data.
Bytes XzPack(const Bytes& input, uint32_t preset) {
  Bytes out(lzma_stream_buffer_bound(input.size()));
  size_t written = 0;
  Require(lzma_easy_buffer_encode(preset, LZMA_CHECK_NONE, nullptr, input.data(), input.size(),
                                  out.data(), &written, out.size()) == LZMA_OK,
          "xz packing failed");
  out.resize(written);
  return out;
}

Bytes XzUnpack(const Bytes& packed, size_t unpacked_size) {
  Bytes out(unpacked_size);
  // UINT64_MAX removes the decoder's memory limit, so the larger dictionary of preset 9 is never
  // refused. Flags 0 asks for no extra decoder checks.
  uint64_t memlimit = UINT64_MAX;
  size_t in_pos = 0;
  size_t out_pos = 0;
  Require(lzma_stream_buffer_decode(&memlimit, 0, nullptr, packed.data(), &in_pos, packed.size(),
                                    out.data(), &out_pos, out.size()) == LZMA_OK,
          "xz unpacking failed");
  return out;
}

// A new context is created and freed on every call, so its setup is counted in each timed pack.
// The level, and long-distance matching for the long variant, must be set before ZSTD_compress2
// runs.
Bytes ZstdPack(const Bytes& input, int level, bool long_distance) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
  if (long_distance) {
    ZSTD_CCtx_setParameter(context, ZSTD_c_enableLongDistanceMatching, 1);
  }
  Bytes out(ZSTD_compressBound(input.size()));
  const size_t written =
      ZSTD_compress2(context, out.data(), out.size(), input.data(), input.size());
  ZSTD_freeCCtx(context);
  Require(!ZSTD_isError(written), "zstd packing failed");
  out.resize(written);
  return out;
}

Bytes ZstdUnpack(const Bytes& packed, size_t unpacked_size) {
  Bytes out(unpacked_size);
  ZSTD_DCtx* context = ZSTD_createDCtx();
  // Raises the accepted window to 2^31 bytes, so frames packed with a large window, such as
  // long-distance matching can use, still decode.
  ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax, 31);
  const size_t written =
      ZSTD_decompressDCtx(context, out.data(), out.size(), packed.data(), packed.size());
  ZSTD_freeDCtx(context);
  // A zstd error code is a very large size_t, so this one comparison with the expected size
  // catches both errors and short output.
  Require(written == unpacked_size, "zstd unpacking failed");
  return out;
}

// An hc_level of 0 selects the fast default packer and any positive value selects HC at that
// level. Sizes go through int because that is what the lz4 API takes. A return of 0 means the
// packing failed.
Bytes Lz4Pack(const Bytes& input, int hc_level) {
  Bytes out(size_t(LZ4_compressBound(int(input.size()))));
  const int written = hc_level > 0
                          ? LZ4_compress_HC(reinterpret_cast<const char*>(input.data()),
                                            reinterpret_cast<char*>(out.data()), int(input.size()),
                                            int(out.size()), hc_level)
                          : LZ4_compress_default(reinterpret_cast<const char*>(input.data()),
                                                 reinterpret_cast<char*>(out.data()),
                                                 int(input.size()), int(out.size()));
  Require(written > 0, "lz4 packing failed");
  out.resize(size_t(written));
  return out;
}

// LZ4_decompress_safe returns the number of bytes written, or a negative number on malformed
// input. Only a result equal to the expected size passes.
Bytes Lz4Unpack(const Bytes& packed, size_t unpacked_size) {
  Bytes out(unpacked_size);
  Require(LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()),
                              reinterpret_cast<char*>(out.data()), int(packed.size()),
                              int(out.size())) == int(unpacked_size),
          "lz4 unpacking failed");
  return out;
}

// Built once on the first call and then shared by reference. The list order is the order in which
// the benchmarks for each corpus are registered. The seqz decompressor takes the expected size
// narrowed to 32 bits.
const std::vector<Codec>& Codecs() {
  static const std::vector<Codec> codecs = {
      {"seqz", [](const Bytes& in) { return seqz::SeqzCompress(in.data(), in.size()); },
       [](const Bytes& packed, size_t size) {
         return seqz::SeqzDecompress(packed.data(), packed.size(), uint32_t(size));
       }},
      {"xz-6", [](const Bytes& in) { return XzPack(in, 6); }, XzUnpack},
      {"xz-9", [](const Bytes& in) { return XzPack(in, 9); }, XzUnpack},
      {"zstd-3", [](const Bytes& in) { return ZstdPack(in, 3, false); }, ZstdUnpack},
      {"zstd-19-long", [](const Bytes& in) { return ZstdPack(in, 19, true); }, ZstdUnpack},
      {"lz4", [](const Bytes& in) { return Lz4Pack(in, 0); }, Lz4Unpack},
      {"lz4-hc-9", [](const Bytes& in) { return Lz4Pack(in, 9); }, Lz4Unpack},
  };
  return codecs;
}

// The corpora, made once on first use.
const std::map<std::string, Bytes>& Corpora() {
  // The lambda runs once, on first use, and a function-local static makes that initialization
  // thread-safe. Only the bytes are kept; the temporary folder and its files are removed when the
  // lambda returns.
  static const std::map<std::string, Bytes> corpora = [] {
    std::map<std::string, Bytes> made;
    TempDir dir;
    const SyntheticSequenceFiles long_sequence =
        WriteSyntheticSequence(dir, "long", SyntheticStateFrames::Kind::kGameState, 2026, 2000);
    // The KVXSEQZ4 file is parsed back so that its index and data streams can be packed as two
    // separate corpora. A parse failure aborts the run.
    const std::optional<Z4Builder> z4 = Z4Builder::Parse(ReadFileBytes(long_sequence.z4_path));
    Require(z4.has_value(), "cannot read the converted sequence");
    made["a-z4-index"] = z4->IndexStream();
    made["a-z4-data"] = z4->DataStream();
    const SyntheticSequenceFiles frames =
        WriteSyntheticSequence(dir, "frames", SyntheticStateFrames::Kind::kGameState, 64, 64);
    made["b-raw-frames"] = ReadWholeFile(frames.raw_path);
    made["c-z1-file"] = ReadWholeFile(frames.z1_path);
    return made;
  }();
  return corpora;
}

void ReportSizes(benchmark::State& state, const Bytes& input, const Bytes& packed) {
  // Throughput counts unpacked bytes for both pack and unpack, so MB/s compares every codec on the
  // same input. As an example, 1,000,000 bytes packed to 250,000 gives a ratio of 4.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.counters["unpacked"] = double(input.size());
  state.counters["packed"] = double(packed.size());
  state.counters["ratio"] = double(input.size()) / double(packed.size());
}

void Pack(benchmark::State& state, const std::string& corpus, const Codec& codec) {
  // The first call to Corpora builds every corpus, outside the timed loop.
  const Bytes& input = Corpora().at(corpus);
  Bytes packed;
  for (auto _ : state) {
    // Each iteration replaces the previous result. The last one outlives the loop so its size can
    // be reported.
    packed = codec.pack(input);
    benchmark::DoNotOptimize(packed.data());
  }
  ReportSizes(state, input, packed);
}

void Unpack(benchmark::State& state, const std::string& corpus, const Codec& codec) {
  const Bytes& input = Corpora().at(corpus);
  // Packing happens once, before the loop, so only unpacking is timed.
  const Bytes packed = codec.pack(input);
  for (auto _ : state) {
    const Bytes unpacked = codec.unpack(packed, input.size());
    benchmark::DoNotOptimize(unpacked.data());
  }
  // This check runs after timing and is not timed. A codec that returns wrong bytes aborts the run
  // instead of reporting a speed.
  Require(codec.unpack(packed, input.size()) == input, "round trip failed");
  ReportSizes(state, input, packed);
}

// Registration runs during static initialization, before the benchmarks run. Each corpus and codec
// pair gets one pack and one unpack benchmark: 4 corpora × 7 codecs × 2 = 56, with names such as
// pack/a-z4-data/zstd-3. The corpus name and the codec are passed as extra arguments that each
// Pack or Unpack call receives.
const bool kRegistered = [] {
  for (const char* corpus : {"a-z4-index", "a-z4-data", "b-raw-frames", "c-z1-file"}) {
    for (const Codec& codec : Codecs()) {
      const std::string name = std::string(corpus) + "/" + codec.name;
      benchmark::RegisterBenchmark(("pack/" + name).c_str(), Pack, std::string(corpus), codec)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("unpack/" + name).c_str(), Unpack, std::string(corpus), codec)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
