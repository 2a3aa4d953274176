#include "tests/support/rnc_pack.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// One step of a parse: `literals` bytes as they stand, then a match of `length` bytes that
// starts `distance` bytes back (length 0: no match). A method-1 step is one sub-block.
struct Step {
  size_t literals = 0;
  uint32_t distance = 0;
  uint32_t length = 0;
};
using Group = std::vector<Step>;  // a method-1 block or a method-2 chunk

struct MethodLimits {
  uint32_t maxDistance;
  uint32_t maxLength;
  size_t maxRun;    // literals in one step
  size_t maxSteps;  // steps in one group
};

constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();
// Method 1 codes every number as one of 16 table entries plus up to 14 extra bits, so runs,
// distances - 1 and lengths - 2 stop at 32,767; the 16-bit sub-block count at 65,535.
constexpr MethodLimits kMethod1Limits{32768, 32769, 32767, 65535};
// Method 2: 4 prefix bits and a byte of distance; the longest match is "1111" with m = 255.
constexpr MethodLimits kMethod2Limits{4096, 263, kUnlimited, kUnlimited};
constexpr uint32_t kShortMatchReach = 256;  // a method-2 2-byte match has only a distance byte

const MethodLimits& LimitsOf(int method) { return method == 1 ? kMethod1Limits : kMethod2Limits; }

[[noreturn]] void Refuse(const std::string& why) { throw std::invalid_argument("RncPack: " + why); }

// ---------------------------------------------------------------------------------------
// Finding matches: hash chains over the first two bytes, nearest candidate first.

class MatchFinder {
 public:
  MatchFinder(std::span<const uint8_t> data, int method)
      : data_(data),
        method_(method),
        limits_(LimitsOf(method)),
        head_(65536, kNone),
        previous_(data.size(), kNone) {}

  // Makes `pos` a candidate for later positions; called for every position, in order.
  void Add(size_t pos) {
    if (pos + 1 >= data_.size()) {
      return;
    }
    previous_[pos] = head_[KeyAt(pos)];
    head_[KeyAt(pos)] = pos;
  }

  // The longest match for the bytes at `pos` that ends by `end`; the nearest of equals.
  Step Longest(size_t pos, size_t end) const {
    Step best;
    if (pos + 2 > end) {
      return best;
    }
    const size_t cap = std::min<size_t>(limits_.maxLength, end - pos);
    int candidatesLeft = kMaxCandidates;
    for (size_t from = head_[KeyAt(pos)]; from != kNone && candidatesLeft-- > 0;
         from = previous_[from]) {
      const size_t distance = pos - from;
      if (distance > limits_.maxDistance) {
        break;
      }
      size_t length = 2;
      while (length < cap && data_[from + length] == data_[pos + length]) {
        ++length;
      }
      if (method_ == 2 && length == 2 && distance > kShortMatchReach) {
        continue;
      }
      if (length > best.length) {
        best = {0, uint32_t(distance), uint32_t(length)};
      }
      if (length == cap) {
        break;
      }
    }
    return best;
  }

 private:
  static constexpr size_t kNone = kUnlimited;
  static constexpr int kMaxCandidates = 512;  // enough for test data; keeps long chains fast

  uint16_t KeyAt(size_t pos) const { return uint16_t(data_[pos] | data_[pos + 1] << 8); }

  std::span<const uint8_t> data_;
  int method_;
  const MethodLimits& limits_;
  std::vector<size_t> head_;
  std::vector<size_t> previous_;
};

// ---------------------------------------------------------------------------------------
// The command tour (method 2): fixed steps that use every command kind once at least.

const std::vector<Step>& CommandTour() {
  static const std::vector<Step> tour = [] {
    std::vector<Step> steps;
    steps.push_back({4096, 0, 0});  // history, so that the largest distance can be reached
    steps.push_back({1, 0, 0});     // a single literal
    for (uint32_t n = 0; n < 16; ++n) {
      steps.push_back({12 + 4 * n, 0, 0});  // every run length
    }
    steps.push_back({0, 1, 2});                 // "110", distance byte 0
    steps.push_back({0, kShortMatchReach, 2});  // "110", distance byte 255
    // Every distance prefix h = 0..15; h = 15 with byte 255 is the largest distance, 4,096.
    for (uint32_t h = 0; h < 16; ++h) {
      steps.push_back({0, h * 256 + 1 + 17 * h, 3});
    }
    // "10a0" (4, 5), "10a1c" (6, 7, 8), "1111 m" (9, 10, 263).
    for (uint32_t length : {4u, 5u, 6u, 7u, 8u, 9u, 10u, 263u}) {
      steps.push_back({0, 1 + 13 * length, length});
    }
    return steps;
  }();
  return tour;
}

bool Repeats(std::span<const uint8_t> data, size_t pos, const Step& match) {
  if (match.distance > pos) {
    return false;
  }
  for (size_t i = 0; i < match.length; ++i) {
    if (data[pos + i] != data[pos + i - match.distance]) {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Parsing the data into groups of steps.

class Parser {
 public:
  Parser(std::span<const uint8_t> data, int method, const RncPackOptions& options)
      : data_(data), limits_(LimitsOf(method)), options_(options), finder_(data, method) {
    if (options.commandTour) {
      tour_ = &CommandTour();
    }
  }

  std::vector<Group> Run() {
    std::vector<Group> groups;
    while (pos_ < data_.size()) {
      groups.push_back(NextGroup());
    }
    if (tour_ && tourNext_ < tour_->size()) {
      Refuse("the data does not hold the command tour");
    }
    return groups;
  }

 private:
  // Greedy longest matches with the literals between them, up to the block size or a
  // block's limits, whichever comes first.
  Group NextGroup() {
    const size_t end =
        options_.blockSize ? std::min(data_.size(), pos_ + options_.blockSize) : data_.size();
    Group group;
    size_t runStart = pos_;
    while (true) {
      if (TakeTourStep(group, runStart, end)) {
        continue;
      }
      const bool roomForMatch = group.size() + 1 < limits_.maxSteps;
      Step match = options_.matches && roomForMatch ? finder_.Longest(pos_, end) : Step{};
      if (match.length > 0) {
        match.literals = pos_ - runStart;
        group.push_back(match);
        Advance(match.length);
        runStart = pos_;
      } else if (pos_ < end && pos_ - runStart < limits_.maxRun) {
        Advance(1);
      } else {
        group.push_back({pos_ - runStart, 0, 0});
        return group;
      }
    }
  }

  // The next tour step, when it fits here. Literals gathered before it stay a step of their
  // own, so that the tour's literal runs keep their exact lengths.
  bool TakeTourStep(Group& group, size_t& runStart, size_t end) {
    if (!tour_ || tourNext_ == tour_->size()) {
      return false;
    }
    const Step& step = (*tour_)[tourNext_];
    if (pos_ + step.literals + step.length > end) {
      return false;
    }
    if (step.length > 0 && !Repeats(data_, pos_, step)) {
      return false;
    }
    if (pos_ > runStart) {
      group.push_back({pos_ - runStart, 0, 0});
    }
    group.push_back(step);
    Advance(step.literals + step.length);
    runStart = pos_;
    ++tourNext_;
    return true;
  }

  void Advance(size_t count) {
    for (; count > 0; --count) {
      finder_.Add(pos_++);
    }
  }

  std::span<const uint8_t> data_;
  const MethodLimits& limits_;
  const RncPackOptions& options_;
  MatchFinder finder_;
  size_t pos_ = 0;
  const std::vector<Step>* tour_ = nullptr;
  size_t tourNext_ = 0;
};

void InsertEmptyGroups(std::vector<Group>& groups, std::vector<size_t> before) {
  std::sort(before.rbegin(), before.rend());  // back to front keeps the indices valid
  for (size_t index : before) {
    // One after the last would never be read: the decoder stops once the data is complete.
    if (index >= groups.size()) {
      Refuse("an empty block must come before a data block");
    }
    groups.insert(groups.begin() + std::ptrdiff_t(index), Group{});
  }
}

// ---------------------------------------------------------------------------------------
// Stream faults made on the parse.

void MoveFirstMatchBeforeData(std::vector<Group>& groups, int method) {
  size_t produced = 0;
  for (Group& group : groups) {
    for (Step& step : group) {
      produced += step.literals;
      if (step.length == 0) {
        continue;
      }
      const size_t distance = produced + 1;
      const size_t reach =
          step.length == 2 && method == 2 ? kShortMatchReach : LimitsOf(method).maxDistance;
      if (distance > reach) {
        Refuse("the first match comes too late to reach before the data");
      }
      step.distance = uint32_t(distance);
      return;
    }
  }
  Refuse("the data has no match to damage");
}

// The extra literal is the byte just past the end of `source`, which the caller provides.
void AddLiteralToLastGroup(std::vector<Group>& groups, int method) {
  if (groups.empty()) {
    groups.emplace_back();
  }
  Group& last = groups.back();
  if (method == 1 && !last.empty()) {
    if (last.back().literals == kMethod1Limits.maxRun) {
      Refuse("the last run is full");
    }
    ++last.back().literals;  // a method-1 block ends with a run, which takes the byte
  } else {
    last.push_back({1, 0, 0});
  }
}

// ---------------------------------------------------------------------------------------
// Method 1: bits least significant first in 16-bit little-endian words, Huffman-coded numbers.

class WordBitWriter {
 public:
  explicit WordBitWriter(std::vector<uint8_t>& out) : out_(out) {}

  // `count` bits of `value`, bit 0 first. A bit that finds the current word used up opens a
  // new word where the stream stands, which is where the decoder fetches it.
  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used_ == 16) {
        word_ = out_.size();
        out_.resize(word_ + 2);
        used_ = 0;
        lastUnit_ = 2;
      }
      if ((value >> i) & 1) {
        out_[word_ + used_ / 8] |= uint8_t(1u << (used_ % 8));
      }
      ++used_;
    }
  }

  void Bytes(std::span<const uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    if (!bytes.empty()) {
      lastUnit_ = 1;
    }
  }

  size_t LastUnitSize() const { return lastUnit_; }

 private:
  std::vector<uint8_t>& out_;
  size_t word_ = 0;
  int used_ = 16;
  size_t lastUnit_ = 0;
};

constexpr int kTableEntries = 16;
using EntryCounts = std::array<size_t, kTableEntries>;

// Numbers are coded as a table entry plus extra bits: entries 0 and 1 stand for themselves,
// entry i >= 2 for 2^(i-1) plus the next i-1 bits.
int EntryOf(uint32_t value) { return value < 2 ? int(value) : std::bit_width(value); }

struct CodeTable {
  uint8_t entryCount = 0;                        // as written; the decoder reads min(count, 16)
  std::array<uint8_t, kTableEntries> lengths{};  // 0: the entry has no code
  std::array<uint32_t, kTableEntries> codes{};   // most significant bit first
};

// Huffman code lengths. At most 16 entries, so no length exceeds 15 and all fit 4 bits.
std::array<uint8_t, kTableEntries> HuffmanLengths(const EntryCounts& counts) {
  struct Node {
    size_t weight;
    int parent = -1;
  };
  std::vector<Node> nodes;
  std::array<int, kTableEntries> leafOf;
  leafOf.fill(-1);
  for (int i = 0; i < kTableEntries; ++i) {
    if (counts[i] == 0) {
      continue;
    }
    leafOf[i] = int(nodes.size());
    nodes.push_back({counts[i]});
  }
  std::array<uint8_t, kTableEntries> lengths{};
  if (nodes.size() == 1) {
    for (int i = 0; i < kTableEntries; ++i) {
      lengths[i] = leafOf[i] >= 0 ? 1 : 0;
    }
    return lengths;
  }
  std::vector<int> open(nodes.size());
  for (size_t i = 0; i < open.size(); ++i) {
    open[i] = int(i);
  }
  while (open.size() > 1) {
    std::sort(open.begin(), open.end(), [&](int a, int b) {
      return nodes[a].weight != nodes[b].weight ? nodes[a].weight < nodes[b].weight : a < b;
    });
    const int merged = int(nodes.size());
    nodes.push_back({nodes[open[0]].weight + nodes[open[1]].weight});
    nodes[open[0]].parent = nodes[open[1]].parent = merged;
    open.erase(open.begin(), open.begin() + 2);
    open.push_back(merged);
  }
  for (int i = 0; i < kTableEntries; ++i) {
    for (int node = leafOf[i]; node >= 0 && nodes[node].parent >= 0; node = nodes[node].parent) {
      ++lengths[i];
    }
  }
  return lengths;
}

// Canonical codes: length by length, entries in index order take consecutive values.
void AssignCodes(CodeTable& table) {
  uint64_t next = 0;  // in units of 2^-32 of the code space
  for (int length = 1; length < 16; ++length) {
    for (int i = 0; i < kTableEntries; ++i) {
      if (table.lengths[i] != length) {
        continue;
      }
      table.codes[i] = uint32_t(next >> (32 - length));
      next += uint64_t(1) << (32 - length);
    }
  }
}

CodeTable BuildTable(const EntryCounts& counts, uint8_t minEntries) {
  CodeTable table;
  table.lengths = HuffmanLengths(counts);
  for (int i = 0; i < kTableEntries; ++i) {
    if (counts[i] > 0) {
      table.entryCount = uint8_t(i + 1);
    }
  }
  table.entryCount = std::max(table.entryCount, minEntries);
  AssignCodes(table);
  return table;
}

// The table of the damaged block: only value 0 has a code, the single bit 0.
CodeTable ValueZeroOnlyTable() {
  CodeTable table;
  table.entryCount = 1;
  table.lengths[0] = 1;
  AssignCodes(table);
  return table;
}

void WriteTable(WordBitWriter& out, const CodeTable& table) {
  out.Bits(table.entryCount, 5);
  for (int i = 0; i < std::min<int>(table.entryCount, kTableEntries); ++i) {
    out.Bits(table.lengths[i], 4);
  }
}

void WriteValue(WordBitWriter& out, const CodeTable& table, uint32_t value) {
  const int entry = EntryOf(value);
  const int length = table.lengths[entry];
  // The decoder compares against the bits in reading order, so the code goes out from its
  // most significant bit.
  for (int bit = length - 1; bit >= 0; --bit) {
    out.Bits(table.codes[entry] >> bit, 1);
  }
  if (entry >= 2) {
    out.Bits(value - (1u << (entry - 1)), entry - 1);
  }
}

class Method1Writer {
 public:
  Method1Writer(std::span<const uint8_t> source, const RncPackOptions& options)
      : source_(source), options_(options), bits_(out_) {}

  std::vector<uint8_t> Write(const std::vector<Group>& blocks) {
    bits_.Bits(options_.flagBits & 1, 1);
    bits_.Bits(options_.flagBits >> 1 & 1, 1);
    for (const Group& block : blocks) {
      if (!WriteBlock(block)) {
        return std::move(out_);
      }
    }
    if (TableFaultPending()) {
      Refuse("the data has no match to damage");
    }
    return std::move(out_);
  }

  size_t LastUnitSize() const { return bits_.LastUnitSize(); }

 private:
  bool TableFaultPending() const {
    return !tableFaultDone_ && (options_.fault == RncStreamFault::NoMatchingCode ||
                                options_.fault == RncStreamFault::EmptyTableUsed);
  }

  // False when the block holds the table fault: the stream ends there.
  bool WriteBlock(const Group& block) {
    EntryCounts runs{}, distances{}, lengths{};
    for (size_t k = 0; k < block.size(); ++k) {
      ++runs[EntryOf(uint32_t(block[k].literals))];
      if (k + 1 == block.size()) {
        break;  // the last sub-block is a run only
      }
      ++distances[EntryOf(block[k].distance - 1)];
      ++lengths[EntryOf(block[k].length - 2)];
    }
    const CodeTable runTable = BuildTable(runs, options_.minTableEntries[0]);
    CodeTable distanceTable = BuildTable(distances, options_.minTableEntries[1]);
    const CodeTable lengthTable = BuildTable(lengths, options_.minTableEntries[2]);
    const bool faultHere = TableFaultPending() && block.size() > 1;
    if (faultHere) {
      distanceTable =
          options_.fault == RncStreamFault::NoMatchingCode ? ValueZeroOnlyTable() : CodeTable{};
    }
    WriteTable(bits_, runTable);
    WriteTable(bits_, distanceTable);
    WriteTable(bits_, lengthTable);
    bits_.Bits(uint32_t(block.size()), 16);
    for (size_t k = 0; k < block.size(); ++k) {
      const Step& step = block[k];
      WriteValue(bits_, runTable, uint32_t(step.literals));
      bits_.Bytes(source_.subspan(pos_, step.literals));
      pos_ += step.literals;
      if (k + 1 == block.size()) {
        break;
      }
      if (faultHere) {
        WriteUndecodableDistance();
        return false;
      }
      WriteValue(bits_, distanceTable, step.distance - 1);
      WriteValue(bits_, lengthTable, step.length - 2);
      pos_ += step.length;
    }
    return true;
  }

  void WriteUndecodableDistance() {
    if (options_.fault == RncStreamFault::NoMatchingCode) {
      bits_.Bits(1, 1);
    }
    bits_.Bits(0, 16);  // keeps the decoder's look-ahead inside the stream
    tableFaultDone_ = true;
  }

  std::span<const uint8_t> source_;
  const RncPackOptions& options_;
  std::vector<uint8_t> out_;
  WordBitWriter bits_;
  size_t pos_ = 0;
  bool tableFaultDone_ = false;
};

// ---------------------------------------------------------------------------------------
// Method 2: bits most significant first in single bytes, plain bytes between them.

class ByteBitWriter {
 public:
  explicit ByteBitWriter(std::vector<uint8_t>& out) : out_(out) {}

  // The low `count` bits of `value`, most significant first. A bit that finds the current
  // byte used up opens a new one where the stream stands, where the decoder fetches it.
  void Bits(uint32_t value, int count) {
    for (int bit = count - 1; bit >= 0; --bit) {
      if (used_ == 8) {
        byte_ = out_.size();
        out_.push_back(0);
        used_ = 0;
      }
      if ((value >> bit) & 1) {
        out_[byte_] |= uint8_t(0x80u >> used_);
      }
      ++used_;
    }
  }

  void Byte(uint32_t value) { out_.push_back(uint8_t(value)); }
  void Bytes(std::span<const uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }

 private:
  std::vector<uint8_t>& out_;
  size_t byte_ = 0;
  int used_ = 8;
};

constexpr size_t kShortestLiteralRun = 12;
constexpr size_t kLongestLiteralRun = 72;

void WriteLiterals(ByteBitWriter& out, std::span<const uint8_t> bytes, bool literalRuns) {
  while (literalRuns && bytes.size() >= kShortestLiteralRun) {
    const size_t n = (std::min(bytes.size(), kLongestLiteralRun) - kShortestLiteralRun) / 4;
    const size_t count = kShortestLiteralRun + 4 * n;
    out.Bits(0b10111, 5);  // "10 a 1 c" with a = c = 1, the length that means a run
    out.Bits(uint32_t(n), 4);
    out.Bytes(bytes.first(count));
    bytes = bytes.subspan(count);
  }
  for (uint8_t byte : bytes) {
    out.Bits(0, 1);
    out.Byte(byte);
  }
}

// The high four bits h of distance - 1 as a prefix code, then its low byte.
void WriteDistance(ByteBitWriter& out, uint32_t distance) {
  const uint32_t h = (distance - 1) >> 8;
  if (h == 0) {
    out.Bits(0b0, 1);
  } else if (h == 1) {
    out.Bits(0b110, 3);  // x = 1, y = 0
  } else if (h < 4) {
    out.Bits(0b100, 3);  // x = 0, y = 0, then h - 2
    out.Bits(h - 2, 1);
  } else {
    // y = 1: h = (x | 2) * 2 | b for 4..7; a 0 after it asks for one more bit, for 8..15.
    const uint32_t top = h < 8 ? h : h >> 1;
    out.Bits(1, 1);
    out.Bits(top >> 1 & 1, 1);
    out.Bits(1, 1);
    out.Bits(top & 1, 1);
    if (h < 8) {
      out.Bits(1, 1);
    } else {
      out.Bits(0, 1);
      out.Bits(h & 1, 1);
    }
  }
  out.Byte((distance - 1) & 0xFF);
}

void WriteMatch(ByteBitWriter& out, uint32_t length, uint32_t distance) {
  if (length == 2) {
    out.Bits(0b110, 3);
    out.Byte(distance - 1);
    return;
  }
  if (length == 3) {
    out.Bits(0b1110, 4);
  } else if (length <= 5) {
    out.Bits(0b10, 2);
    out.Bits(length - 4, 1);  // a
    out.Bits(0, 1);
  } else if (length <= 8) {
    out.Bits(0b10, 2);
    out.Bits((length - 6) >> 1, 1);  // a: (4 + a) * 2 - 2 + c
    out.Bits(1, 1);
    out.Bits((length - 6) & 1, 1);  // c
  } else {
    out.Bits(0b1111, 4);
    out.Byte(length - 8);
  }
  WriteDistance(out, distance);
}

std::vector<uint8_t> WriteMethod2(std::span<const uint8_t> source, const std::vector<Group>& chunks,
                                  const RncPackOptions& options) {
  std::vector<uint8_t> out;
  ByteBitWriter bits(out);
  bits.Bits(options.flagBits & 1, 1);
  bits.Bits(options.flagBits >> 1 & 1, 1);
  size_t pos = 0;
  for (const Group& chunk : chunks) {
    for (const Step& step : chunk) {
      WriteLiterals(bits, source.subspan(pos, step.literals), options.literalRuns);
      pos += step.literals;
      if (step.length == 0) {
        continue;
      }
      WriteMatch(bits, step.length, step.distance);
      pos += step.length;
    }
    bits.Bits(0b1111, 4);  // "1111" with m = 0 ends the chunk
    bits.Byte(0);
    bits.Bits(options.chunkEndBit & 1, 1);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// The block.

void PutBigEndian(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out[at + i] = uint8_t(value >> (8 * (bytes - 1 - i)));
  }
}

void CheckOptions(int method, const RncPackOptions& options) {
  if (method != 1 && method != 2) {
    Refuse("method must be 1 or 2");
  }
  const bool tableFault = options.fault == RncStreamFault::NoMatchingCode ||
                          options.fault == RncStreamFault::EmptyTableUsed;
  if (method == 2 && tableFault) {
    Refuse("method 2 has no code tables");
  }
  if (method == 1 && options.commandTour) {
    Refuse("the command tour is a method-2 stream");
  }
  for (uint8_t entries : options.minTableEntries) {
    if (entries > 31) {
      Refuse("a table holds at most 31 entries");
    }
  }
}

// The stream after the header, with the stream faults in it.
std::vector<uint8_t> PackedStream(int method, std::span<const uint8_t> bytes,
                                  const RncPackOptions& options) {
  std::vector<Group> groups = Parser(bytes, method, options).Run();
  std::vector<uint8_t> source(bytes.begin(), bytes.end());
  if (options.fault == RncStreamFault::DistanceBeforeData) {
    MoveFirstMatchBeforeData(groups, method);
  }
  if (options.fault == RncStreamFault::OutputPastEnd) {
    AddLiteralToLastGroup(groups, method);
    source.push_back(0xA5);
  }
  InsertEmptyGroups(groups, options.emptyBlocksBefore);

  std::vector<uint8_t> packed;
  size_t lastUnit = 1;
  if (method == 1) {
    Method1Writer writer(source, options);
    packed = writer.Write(groups);
    lastUnit = writer.LastUnitSize();
  } else {
    packed = WriteMethod2(source, groups, options);
  }
  if (options.fault == RncStreamFault::ReadPastEnd) {
    if (packed.size() < lastUnit) {
      Refuse("the stream is empty");
    }
    packed.resize(packed.size() - lastUnit);
  }
  return packed;
}

}  // namespace

uint16_t RncPackerCrc16(std::span<const uint8_t> bytes) {
  uint16_t crc = 0;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? uint16_t(crc >> 1 ^ 0xA001) : uint16_t(crc >> 1);
    }
  }
  return crc;
}

void RncRefreshPackedFields(std::vector<uint8_t>& block) {
  const std::span<const uint8_t> packed = std::span(block).subspan(kRncPackerHeaderSize);
  PutBigEndian(block, 8, uint32_t(packed.size()), 4);
  PutBigEndian(block, 14, RncPackerCrc16(packed), 2);
}

std::vector<uint8_t> RncPack(int method, std::span<const uint8_t> bytes,
                             const RncPackOptions& options) {
  CheckOptions(method, options);
  const std::vector<uint8_t> packed = PackedStream(method, bytes, options);

  std::vector<uint8_t> block(kRncPackerHeaderSize + packed.size());
  std::copy(packed.begin(), packed.end(), block.begin() + kRncPackerHeaderSize);
  block[0] = 'R';
  block[1] = 'N';
  block[2] = 'C';
  block[3] = options.methodByte.value_or(uint8_t(method));
  PutBigEndian(block, 4, uint32_t(bytes.size()), 4);
  PutBigEndian(block, 12, RncPackerCrc16(bytes) ^ (options.badUnpackedCrc ? 1u : 0u), 2);
  RncRefreshPackedFields(block);

  if (options.flipPackedBit) {
    const size_t byte = kRncPackerHeaderSize + *options.flipPackedBit / 8;
    if (byte >= block.size()) {
      Refuse("the bit to flip lies past the stream");
    }
    block[byte] ^= uint8_t(1u << (*options.flipPackedBit % 8));
  }
  if (options.truncateBy > block.size()) {
    Refuse("cut longer than the block");
  }
  block.resize(block.size() - options.truncateBy);
  return block;
}

std::vector<uint8_t> RncCommandTourBytes(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> data;
  for (const Step& step : CommandTour()) {
    for (size_t i = 0; i < step.literals; ++i) {
      data.push_back(uint8_t(random()));
    }
    for (size_t i = 0; i < step.length; ++i) {
      data.push_back(data[data.size() - step.distance]);
    }
  }
  return data;
}
