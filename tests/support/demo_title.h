#pragma once
// The demo installation's loading pictures: a dusk landscape under the program's name, in
// the day palette before the first half of the levels and the night palette before the
// second.
#include "tests/support/title_picture_writer.h"

TitlePictureFiles DemoTitlePicture(bool secondHalf);
