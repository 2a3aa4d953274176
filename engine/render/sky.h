#pragma once
// The sky: a square image mapped onto the view as a plane that turns with the roll, scrolls
// sideways with the yaw and moves up and down with the pitch.
#include <cstddef>
#include <cstdint>

#include "engine/render/terrain_grid.h"
#include "engine/render/view_port.h"

// How a renderer draws the sky.
struct SkyStyle {
  int32_t side;             // texels per image row: 256 or 1,024
  bool scaledSteps;         // steps of side x Cos / W (else the 1995 (Cos << 8) / W)
  bool wholeRows;           // every pixel of a row (else 4 x (W >> 2), the rest kept)
  std::size_t stepEntries;  // columns of the step table: the widest view it draws
};

// The 1995 renderer: 256 texels with its own steps, rows in groups of four, 640 columns.
// mend: at block size 128 the sky is 1,024 texels wide, which the 1995 steps read as rows of
// 256 (garbage); there it uses 1,024 texels and the scaled steps, equal to its own at 256.
SkyStyle OriginalSkyStyle(uint8_t blockSize);
// The reworked renderer: 1,024 texels at block size 128, else 256; scaled steps; whole
// rows; 3,840 columns.
SkyStyle NgSkyStyle(uint8_t blockSize);
// The HD renderer: the reworked renderer's sky at any view width.
// mend: the 3,840-column step table is sized to the view, as wide views write past it.
SkyStyle HdSkyStyle(uint8_t blockSize);

// The sky image the world pass draws from: SkyImage, else the process's sky buffer; null
// when there is neither.
const uint8_t* CurrentSkyImage();

// Fills the view with the sky for `roll` (low 11 bits used). `image` holds side x side
// bytes. A view of width 0 or wider than the step table draws nothing. Only the rows
// share, share + count, ... (count 0 counts as 1) are drawn, each as a single call draws it.
void DrawSkyImage(const SkyStyle& style, const uint8_t* image,
                  const ViewProjectionRecord& projection, uint16_t viewYaw,
                  const ViewPortRecord& view, uint16_t roll, uint8_t share = 0, uint8_t count = 1);
