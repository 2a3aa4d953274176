/*
 * Builds a RIFF WAVE image as text. The fmt content is put together first and cut if a smaller
 * size field is asked for. The chunks are then laid out in the order the damage flags choose, and
 * the RIFF size is counted last, over every byte after it. VocImage writes the 20-byte VOC
 * signature, the header size, a fixed word and two zero bytes, which makes 26, before the body.
 */
#include "tests/support/wave_image.h"

namespace {
// Built as text and copied once: byte-wise vector inserts trip GCC 12's bounds warnings.
void PutU16(std::string& out, uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out += char((v >> (8 * i)) & 0xFF);
  }
}
void PutChunk(std::string& out, const char* id, const std::string& content,
              std::optional<uint32_t> sizeField = std::nullopt) {
  out.append(id, 4);
  // A given size field replaces only the length written in the header; the content stays whole, so
  // a test can make the field disagree with the bytes that follow.
  PutU32(out, sizeField.value_or(uint32_t(content.size())));
  out += content;
  if (content.size() % 2 != 0) {
    out += '\0';
  }
}
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
}  // namespace

std::vector<uint8_t> WaveImage::Bytes() const {
  std::string format;
  PutU16(format, 1);  // PCM
  PutU16(format, channels);
  PutU32(format, rate);
  // Byte rate is rate × channels × bytes per sample; with the defaults that is 11025 × 1 × 1 =
  // 11025.
  PutU32(format, rate * channels * (bits / 8));
  PutU16(format, uint16_t(channels * (bits / 8)));
  PutU16(format, bits);
  if (formatSize && *formatSize < format.size()) {
    format.resize(*formatSize);
  }
  std::string body = "WAVE";
  if (dataFirst) {
    PutChunk(body, "data", Text(data), dataSizeField);
  }
  if (!noFormat) {
    PutChunk(body, "fmt ", format);
  }
  for (const auto& [id, content] : extraChunks) {
    PutChunk(body, id.c_str(), Text(content));
  }
  if (!dataFirst) {
    PutChunk(body, "data", Text(data), dataSizeField);
  }
  std::string out = "RIFF";
  PutU32(out, uint32_t(body.size()));
  out += body;
  return ::Bytes(out);
}

std::vector<uint8_t> VocImage(const std::vector<uint8_t>& body, uint16_t headerSize) {
  std::string out = "Creative Voice File\x1A";
  PutU16(out, headerSize);
  PutU16(out, 0x010A);
  out.append(2, '\0');
  out += Text(body);
  return ::Bytes(out);
}
