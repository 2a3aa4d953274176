#pragma once
// How a finished in-level frame leaves the engine: presented by screen mode and size, or,
// in stereo mode 1, converted into the planar line pairs of the 1995 stereo output.
#include <cstdint>

// Once per in-level frame, on the main thread.
void PresentGameFrame();
// Both eyes (ScreenBuffer and SecondEyeBuffer, read as 320 x 200 at a pitch of 320; a null
// second eye reads as colour 0) into PlanarOutputMemory, display line 2y the first eye's
// line y and 2y + 1 the second's; then the first 64,000 bytes of ScreenBuffer cleared.
// Yields 0.
uint8_t ConvertToPlanarLinePairs();
