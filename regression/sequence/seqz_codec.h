#pragma once
// The sequence codec: an LZ77 parse coded bit by bit with an adaptive range coder. The
// packed form has no header, length or end marker; its container stores both sizes. The
// bit format and the parse are fixed, so the same input always packs to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace seqz {

// One token of the parse: a literal byte (distance 0) or a match copying length bytes
// from distance bytes back.
struct SeqzToken {
  uint32_t distance = 0;
  uint32_t length = 0;
  uint8_t literal = 0;

  bool operator==(const SeqzToken&) const = default;
};

// The token sequence the compressor codes for this input (exposed so tests can check it).
std::vector<SeqzToken> SeqzParse(const uint8_t* data, size_t size);

// Codes a token list as it stands, valid or not (a match before any output, or past
// the end); tests build damaged streams with it. Match lengths below 4 are coded as 4.
std::vector<uint8_t> SeqzEncodeTokens(const std::vector<SeqzToken>& tokens);

// Packs size bytes (below 4 GiB: containers hold 32-bit sizes). Empty input gives 4 bytes.
std::vector<uint8_t> SeqzCompress(const uint8_t* data, size_t size);

// Unpacks up to unpacked_size bytes. A shorter result means the stream is damaged; the
// caller compares the size. Reads past packed_size see zero bytes, up to a limit:
// mend: a token starts only while at most 16 bytes have been read past packed_size (the
// token during which the 17th is read still finishes and is kept). The compressor's
// streams are read at most a byte or two past their end; a decoder far beyond it turns the
// zeros into made-up bytes, and on a damaged stream with a large stated size it would
// emit zero literals up to that size instead of coming out short.
std::vector<uint8_t> SeqzDecompress(const uint8_t* packed, size_t packed_size,
                                    uint32_t unpacked_size);

}  // namespace seqz
