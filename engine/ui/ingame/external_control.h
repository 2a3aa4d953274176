#pragma once
// The control devices besides the mouse: a control mode chosen at start-up or in the
// control-mode menu, its set-up, and the per-frame poll that turns device and key state into
// ExternalControlState's InputFlags, MoveBits and pointer (engine/ui/ui.h). No port, tracker
// or head-mounted display is read here: what a device would report stands in
// ExternalDeviceReports, all zero unless a test sets it.
#include <cstdint>
#include <span>

// What the devices report: the head-mounted display (whether one answers at VipPort, its
// signed yaw word), the "vio" tracker's raw yaw (degrees) and pitch, a calibrated tracker's
// raw axes and button byte, and the "extern" controller's report (kind 0 keys, 4 smoothed,
// 11 direct) with its yaw and pitch words, axis bytes and button byte.
struct ExternalDeviceReportsRecord {
  bool displayAnswers = false;
  int16_t displayYaw = 0;
  int32_t vioYawDegrees = 0;
  int32_t vioPitch = 0;
  int32_t trackerX = 0;
  int32_t trackerY = 0;
  uint8_t trackerButtons = 0;
  uint8_t reportKind = 0;
  int32_t reportYaw = 0;
  int32_t reportPitch = 0;
  int8_t reportX = 0;
  int8_t reportY = 0;
  uint8_t reportButtons = 0;
};
extern ExternalDeviceReportsRecord ExternalDeviceReports;

// A calibrated two-axis tracker with buttons.
struct TrackerStateRecord {
  uint8_t calibration = 0;  // 0 off, 1 in use, 2 calibrating, 3 reset
  uint8_t deviceKind = 0;   // 1..7
  int32_t rawX = 0, rawY = 0;
  // The calibrated extremes: the positive side's is kept negated (start 10,000,000).
  int32_t positiveX = 0, negativeX = 0, positiveY = 0, negativeY = 0;
  int8_t axisX = 0, axisY = 0;  // -127..127
  uint8_t buttons = 0;
  uint8_t previousButtons = 0;
  uint16_t countdown = 0;
};
extern TrackerStateRecord TrackerState;

// The placed pointer's two filter words (x and y), kept from frame to frame.
struct PointerSmoothingRecord {
  int16_t a = 0;
  int16_t c = 0;
};
extern PointerSmoothingRecord PointerSmoothing;

// The head-mounted display's port: 768 when none is configured.
extern int32_t VipPort;
// Set by the first poll, which clears InputFlags.
extern uint8_t ExternalPollReady;

// The display's set-up: a "VIPPORT=<hex>" entry of `environment` (the emulated DOS
// environment by default) gives the port; it fails without one or when no display answers.
bool VipPortSetup(std::span<const char* const> environment);
bool VipPortSetup();
// The tracker's axis results and button mask from its raw values, by calibration state.
void TrackerAxes(TrackerStateRecord& tracker);
