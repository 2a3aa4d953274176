#include "tests/support/wave_image.h"

#include <cstring>

namespace {
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(uint8_t(v >> (8 * i)));
  }
}
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& content,
              std::optional<uint32_t> sizeField = std::nullopt) {
  out.insert(out.end(), id, id + 4);
  PutU32(out, sizeField.value_or(uint32_t(content.size())));
  out.insert(out.end(), content.begin(), content.end());
  if (content.size() % 2 != 0) {
    out.push_back(0);
  }
}
}  // namespace

std::vector<uint8_t> WaveImage::Bytes() const {
  std::vector<uint8_t> format;
  PutU16(format, 1);  // PCM
  PutU16(format, channels);
  PutU32(format, rate);
  PutU32(format, rate * channels * (bits / 8));
  PutU16(format, uint16_t(channels * (bits / 8)));
  PutU16(format, bits);
  if (formatSize && *formatSize < format.size()) {
    format.resize(*formatSize);
  }
  std::vector<uint8_t> body;
  const char wave[] = "WAVE";
  body.insert(body.end(), wave, wave + 4);
  if (dataFirst) {
    PutChunk(body, "data", data, dataSizeField);
  }
  if (!noFormat) {
    PutChunk(body, "fmt ", format);
  }
  for (const auto& [id, content] : extraChunks) {
    PutChunk(body, id.c_str(), content);
  }
  if (!dataFirst) {
    PutChunk(body, "data", data, dataSizeField);
  }
  std::vector<uint8_t> out;
  const char riff[] = "RIFF";
  out.insert(out.end(), riff, riff + 4);
  PutU32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> VocImage(const std::vector<uint8_t>& body, uint16_t headerSize) {
  std::vector<uint8_t> out(26, 0);
  std::memcpy(out.data(), "Creative Voice File\x1A", 20);
  out[20] = uint8_t(headerSize);
  out[21] = uint8_t(headerSize >> 8);
  out[22] = 0x0A;
  out[23] = 0x01;
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
