/*
 * Generates audio fixtures. WriteOggTone streams a stereo sine through the Vorbis encoder into Ogg
 * pages, and WriteTrackWav builds a 16-bit stereo PCM WAV header by hand ahead of the samples.
 * Both open their output through OpenOut, which creates missing parent folders and throws when the
 * file cannot be opened. The encoder needs a fixed order: header packets first, then blocks of
 * samples, then a zero-length write to end the input, then draining the remaining pages.
 */
#include "tests/support/audio_files.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRate = 44100;

std::ofstream OpenOut(const std::filesystem::path& file) {
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path());
  }
  std::ofstream out(file, std::ios::binary);
  if (!out) {
    throw std::runtime_error("cannot write " + file.string());
  }
  return out;
}

void WritePage(std::ofstream& out, const ogg_page& page) {
  out.write(reinterpret_cast<const char*>(page.header), page.header_len);
  out.write(reinterpret_cast<const char*>(page.body), page.body_len);
}

}  // namespace

void WriteOggTone(const std::filesystem::path& file, double hertz, double seconds) {
  std::ofstream out = OpenOut(file);
  vorbis_info info;
  vorbis_info_init(&info);
  // Two channels at 44,100 Hz, variable bitrate quality 0.3.
  if (vorbis_encode_init_vbr(&info, 2, kRate, 0.3f) != 0) {
    throw std::runtime_error("vorbis_encode_init_vbr failed");
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  // Flushing puts the three header packets on pages of their own, so the audio starts on a fresh
  // page.
  while (ogg_stream_flush(&stream, &page) != 0) {
    WritePage(out, page);
  }
  const long frames = std::lround(seconds * kRate);
  long done = 0;
  bool eos = false;
  while (!eos) {
    // Feeds at most 1024 frames per pass. For example, 1.0 s is 44,100 frames: 43 full passes,
    // then one of 68, after which count is 0.
    const long count = std::min<long>(1024, frames - done);
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, int(count));
      for (long i = 0; i < count; ++i) {
        const float v =
            float(0.7 * std::sin(2 * std::numbers::pi * hertz * double(done + i) / kRate));
        buffer[0][i] = v;
        buffer[1][i] = v;
      }
      vorbis_analysis_wrote(&dsp, int(count));
      done += count;
    } else {
      // A zero-length write tells the encoder the input has ended, so it emits its last blocks and
      // marks the final packet as end of stream.
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        // Stops writing pages once the end-of-stream page has gone out.
        while (!eos && ogg_stream_pageout(&stream, &page) != 0) {
          WritePage(out, page);
          eos = ogg_page_eos(&page) != 0;
        }
      }
    }
    // After the input ends, this flushes whatever pageout held back. It then ends the loop even if
    // no page carried the end-of-stream flag, so the loop cannot run forever.
    if (count <= 0 && !eos) {
      while (ogg_stream_flush(&stream, &page) != 0) {
        WritePage(out, page);
        eos = eos || ogg_page_eos(&page) != 0;
      }
      eos = true;
    }
  }
  // Clears the encoder state in the reverse order of its initialisation.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
}

void WriteTrackWav(const std::filesystem::path& file, int seconds) {
  std::vector<int16_t> samples;
  // Each whole second is its own sine at TrackWavPitch(k) with its phase restarting at zero. Each
  // value is pushed twice, once for left and once for right.
  samples.reserve(size_t(seconds) * kRate * 2);
  for (int k = 0; k < seconds; ++k) {
    const double hertz = TrackWavPitch(k);
    for (int i = 0; i < kRate; ++i) {
      const auto v =
          int16_t(std::lround(0.6 * 32767 * std::sin(2 * std::numbers::pi * hertz * i / kRate)));
      samples.push_back(v);
      samples.push_back(v);
    }
  }
  // Two bytes per int16 sample. For example, 3 seconds is 3 * 44100 * 2 samples, which is 529,200
  // bytes.
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  std::vector<uint8_t> header;
  // Appends v little-endian in `bytes` bytes, as RIFF fields are stored.
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      header.push_back(uint8_t(v >> (8 * i)));
    }
  };
  auto tag = [&](const char* t) { header.insert(header.end(), t, t + 4); };
  tag("RIFF");
  // The RIFF size counts everything after this field: the 4-byte WAVE tag, the 24-byte fmt chunk
  // and the 8-byte data chunk header make 36, plus the sample bytes.
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(2, 2);  // stereo
  put(kRate, 4);
  // The byte rate is the frame rate times 4 bytes per frame (two channels of 2 bytes). The 4 that
  // follows is the block alignment and the 16 is the bits per sample.
  put(kRate * 4, 4);
  put(4, 2);
  put(16, 2);
  tag("data");
  put(dataBytes, 4);
  std::ofstream out = OpenOut(file);
  out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(dataBytes));
}
