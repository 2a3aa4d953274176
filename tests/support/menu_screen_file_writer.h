#pragma once
// The menu screen data file (DATA/SCREENS/HSCREEN0.DAT): pieces at fixed offsets, each
// plain or RNC-packed, the gaps between them zero.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class MenuScreenFileWriter {
 public:
  // Puts `bytes` at `offset`, growing the file as needed.
  void Place(uint32_t offset, std::span<const uint8_t> bytes);
  // Puts `bytes` into the slot of `length` bytes at `offset`: plain when they fit, else
  // RNC method 1; throws std::length_error when even the packed bytes do not fit.
  void Fit(uint32_t offset, uint32_t length, std::span<const uint8_t> bytes);
  // Pads the file with zeros up to `size` bytes.
  void PadTo(uint32_t size);
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Writes the file at `path` (folders created).
  void WriteTo(const std::string& path) const;

 private:
  std::vector<uint8_t> bytes_;
};
