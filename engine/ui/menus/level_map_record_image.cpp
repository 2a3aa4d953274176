/*
 * Copies the level map's live variables into the record image that the state monitor reads, one
 * member at a time into the image's own field names. The nested line stepper goes through a helper
 * that renames each of its fields. The two byte members are narrowed to signed 8-bit values. Image
 * members not set here keep the value of a default-constructed LevelMapRecordImage.
 */
#include "engine/ui/menus/level_map_record_image.h"

#include "engine/ui/menus/level_select_map.h"

namespace {

// Moves the stepper's steps, absolute differences, target, error term and directions into the
// image's field names, and leaves every other image field at its default.
LevelMapLineStepImage LineStepImageOf(const LineStepRecord& line) {
  LevelMapLineStepImage image;
  image.diffX_0 = line.xStep;
  image.diffY_1 = line.yStep;
  image.absDiffX2_2 = line.ax;
  image.absDiffY2_3 = line.ay;
  image.maxX_4 = line.targetX;
  image.maxY_5 = line.targetY;
  image.secondAdd_8 = line.error;
  image.field_9 = line.zero;
  image.stateX_10 = line.xDirection;
  image.stateY_11 = line.yDirection;
  return image;
}

}  // namespace

LevelMapRecordImage LevelMapRecordImageOf(const LevelMapVariables& map) {
  LevelMapRecordImage image;
  image.unk_17DB76_posx = map.unk_17DB76_posx;
  image.unk_17DB78_posy = map.unk_17DB78_posy;
  image.unk_17DB7E = map.unk_17DB7E;
  image.unk_17DB80 = map.unk_17DB80;
  image.x_WORD_17DB82_shift_step = map.x_WORD_17DB82_shift_step;
  image.x_WORD_17DB84 = map.x_WORD_17DB84;
  image.x_WORD_17DB86 = map.x_WORD_17DB86;
  image.x_WORD_17DB88 = map.x_WORD_17DB88;
  image.x_WORD_17DB8A = map.x_WORD_17DB8A;
  image.x_WORD_17DB8C = map.x_WORD_17DB8C;
  image.x_BYTE_17DB8E = static_cast<int8_t>(map.x_BYTE_17DB8E);
  image.x_BYTE_17DB8F = static_cast<int8_t>(map.x_BYTE_17DB8F);
  image.unk_17DB90 = LineStepImageOf(map.unk_17DB90);
  return image;
}
