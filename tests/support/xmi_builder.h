#pragma once
// Test-only XMI writer: an IFF image (FORM XDIR, CAT of FORM XMID with TIMB and EVNT) whose
// event chunk the tests compose event by event, in XMI's own coding: delays as runs of bytes
// below 0x80 at 120 ticks a second, note-ons carrying their duration.
#include <cstdint>
#include <initializer_list>
#include <vector>

class XmiBuilder {
 public:
  // A delay of `ticks`, written as runs of 0x7F and a remainder.
  XmiBuilder& Delay(uint32_t ticks);
  // One delay byte exactly as given (0x00..0x7F).
  XmiBuilder& DelayByte(uint8_t value);
  // A note-on on `channel` with its duration in XMI ticks (a variable-length number).
  XmiBuilder& NoteOn(uint8_t channel, uint8_t note, uint8_t velocity, uint32_t duration);
  // Channel events: controller (0xBn), program (0xCn), pitch bend (0xEn).
  XmiBuilder& Controller(uint8_t channel, uint8_t controller, uint8_t value);
  XmiBuilder& Program(uint8_t channel, uint8_t program);
  XmiBuilder& PitchBend(uint8_t channel, uint8_t low, uint8_t high);
  XmiBuilder& Tempo(uint32_t microsecondsPerQuarter);
  XmiBuilder& Meta(uint8_t type, const std::vector<uint8_t>& data);
  XmiBuilder& SysEx(const std::vector<uint8_t>& data);
  XmiBuilder& EndOfTrack();
  XmiBuilder& Raw(std::initializer_list<uint8_t> bytes);
  XmiBuilder& Raw(const std::vector<uint8_t>& bytes);

  // The event bytes composed so far (the body of the EVNT chunk).
  const std::vector<uint8_t>& Events() const { return events_; }
  // The whole image: FORM XDIR, then CAT holding FORM XMID with a TIMB chunk and EVNT.
  std::vector<uint8_t> Build() const;
  // Only "EVNT", its length and the events.
  std::vector<uint8_t> BuildBare() const;

  // A variable-length number as XMI and MIDI write it.
  static std::vector<uint8_t> Number(uint32_t value);

 private:
  std::vector<uint8_t> events_;
};
