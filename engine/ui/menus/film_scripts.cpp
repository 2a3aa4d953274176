// The event scripts of the intro films and the cut scenes: sounds, music, frame delays and
// subtitles by frame number. The subtitles are GameText numbers.
#include "engine/ui/menus/intro_screens.h"

namespace {

// Every script but the second intro's and the sixth cut scene's ends on a record of this frame
// with kMovieScriptEnd.
constexpr int16_t kNever = -1;  // frame 65535, which no film reaches

// Fifty records in rising frame order, several at one frame, the last before the end at frame
// 1276; the 'U' values run from 16 to 22 without a gap.
constexpr MovieEvent kIntroScript[] = {
    {0, 'E', 4},     {0, 'V', 0},     {0, 'W', 0},     {0, 'U', 16},   {0, 'A', 10},
    {2, 'D', 5},     {5, 'S', 3},     {72, 'W', 0},    {72, 'U', 17},  {135, 'W', 0},
    {135, 'U', 18},  {189, 'A', 240}, {190, 'A', 5},   {190, 'H', 1},  {190, 'P', 1},
    {260, 'S', 2},   {350, 'S', 11},  {365, 'S', 13},  {400, 'F', 1},  {404, 'A', 7},
    {410, 'S', 6},   {410, 'W', 0},   {410, 'U', 19},  {510, 'S', 4},  {510, 'W', 0},
    {510, 'U', 20},  {582, 'S', 9},   {589, 'A', 5},   {615, 'S', 10}, {700, 'S', 8},
    {700, 'W', 0},   {700, 'U', 21},  {717, 'S', 12},  {802, 'H', 14}, {802, 'O', 14},
    {910, 'A', 9},   {1021, 'A', 5},  {1021, 'F', 14}, {1023, 'S', 7}, {1040, 'W', 0},
    {1040, 'U', 22}, {1047, 'A', 10}, {1047, 'S', 5},  {1104, 'A', 5}, {1120, 'S', 15},
    {1225, 'S', 16}, {1230, 'S', 17}, {1276, 'A', 3},  {1276, 'Y', 0}, {kNever, 0, kMovieScriptEnd},
};

// Its last record lies at frame 0, which has passed by then: the script never ends itself.
constexpr MovieEvent kIntro2Script[] = {
    {0, 'A', 3}, {0, 'Y', 0},   {0, 'E', 4},    {1, 'S', 18},
    {1, 'X', 5}, {10, 'S', 19}, {96, 'A', 100}, {0, 0, 0},
};

// The first five cut-scene scripts open on the same fifteen records up to frame 124, differing
// only in the 'E' value (5 to 9) and the 'U' value; across them the 'U' values run from 266 to 280
// without gap or repeat.
constexpr MovieEvent kCut1Script[] = {
    {0, 'E', 5},     {0, 'V', 0},    {0, 'W', 0},     {0, 'A', 5},
    {1, 'M', 6},     {24, 'S', 2},   {66, 'S', 2},    {70, 'S', 2},
    {72, 'S', 2},    {92, 'S', 2},   {94, 'S', 2},    {124, 'W', 0},
    {124, 'U', 266}, {124, 'A', 10}, {124, 'S', 1},   {210, 'W', 0},
    {210, 'U', 267}, {280, 'W', 0},  {280, 'U', 268}, {340, 'W', 0},
    {340, 'U', 269}, {450, 'W', 0},  {450, 'Y', 0},   {460, 'S', 3},
    {470, 'S', 3},   {474, 'S', 3},  {478, 'S', 3},   {kNever, 0, kMovieScriptEnd},
};

// Its 'S' 3 records begin at frame 440, before the 'Y' record at 450, where kCut1Script's begin
// after it.
constexpr MovieEvent kCut2Script[] = {
    {0, 'E', 6},     {0, 'V', 0},     {0, 'W', 0},
    {0, 'A', 5},     {1, 'M', 6},     {24, 'S', 2},
    {66, 'S', 2},    {70, 'S', 2},    {72, 'S', 2},
    {92, 'S', 2},    {94, 'S', 2},    {124, 'W', 0},
    {124, 'U', 270}, {124, 'A', 10},  {124, 'S', 1},
    {200, 'W', 0},   {200, 'U', 271}, {280, 'W', 0},
    {280, 'U', 272}, {340, 'W', 0},   {340, 'U', 273},
    {440, 'S', 3},   {450, 'Y', 0},   {464, 'S', 3},
    {478, 'S', 3},   {515, 'S', 3},   {kNever, 0, kMovieScriptEnd},
};

// Nine 'S' 3 records follow the 'Y' record at frame 350, ten frames apart.
constexpr MovieEvent kCut3Script[] = {
    {0, 'E', 7},     {0, 'V', 0},    {0, 'W', 0},   {0, 'A', 5},
    {1, 'M', 6},     {24, 'S', 2},   {66, 'S', 2},  {70, 'S', 2},
    {72, 'S', 2},    {92, 'S', 2},   {94, 'S', 2},  {124, 'W', 0},
    {124, 'U', 274}, {124, 'A', 10}, {124, 'S', 1}, {222, 'W', 0},
    {222, 'U', 275}, {350, 'Y', 0},  {354, 'S', 3}, {364, 'S', 3},
    {374, 'S', 3},   {384, 'S', 3},  {394, 'S', 3}, {404, 'S', 3},
    {414, 'S', 3},   {424, 'S', 3},  {434, 'S', 3}, {kNever, 0, kMovieScriptEnd},
};

// Its 'S' 3 records after frame 350 come at uneven gaps of five and ten frames.
constexpr MovieEvent kCut4Script[] = {
    {0, 'E', 8},     {0, 'V', 0},    {0, 'W', 0},     {0, 'A', 5},
    {1, 'M', 6},     {24, 'S', 2},   {66, 'S', 2},    {70, 'S', 2},
    {72, 'S', 2},    {92, 'S', 2},   {94, 'S', 2},    {124, 'W', 0},
    {124, 'U', 276}, {124, 'A', 10}, {124, 'S', 1},   {200, 'W', 0},
    {200, 'U', 277}, {280, 'W', 0},  {280, 'U', 278}, {350, 'Y', 0},
    {360, 'S', 3},   {365, 'S', 3},  {370, 'S', 3},   {380, 'S', 3},
    {385, 'S', 3},   {390, 'S', 3},  {400, 'S', 3},   {kNever, 0, kMovieScriptEnd},
};

// The shortest: after the shared opening only frame 200's two records come before the end.
constexpr MovieEvent kCut5Script[] = {
    {0, 'E', 9},     {0, 'V', 0},     {0, 'W', 0},
    {0, 'A', 5},     {1, 'M', 6},     {24, 'S', 2},
    {66, 'S', 2},    {70, 'S', 2},    {72, 'S', 2},
    {92, 'S', 2},    {94, 'S', 2},    {124, 'W', 0},
    {124, 'U', 279}, {124, 'A', 10},  {124, 'S', 1},
    {200, 'W', 0},   {200, 'U', 280}, {kNever, 0, kMovieScriptEnd},
};

// After frame 56 a record with no action, then records of frames already passed.
constexpr MovieEvent kCut6Script[] = {
    {0, 'E', 4},  {0, 'A', 10},  {0, 'A', 5},   {1, 'M', 2},
    {30, 'S', 9}, {56, 'S', 10}, {511, 'N', 0}, {0, 0, 0},
};

}  // namespace

// The spans cover the whole arrays, closing records included.
std::span<const MovieEvent> IntroFilmScript() { return kIntroScript; }
std::span<const MovieEvent> SecondIntroFilmScript() { return kIntro2Script; }

// PlayCutScene marks a record seen when it plays and turns subtitles off from index
// kFirstUnsubtitledScene, 5, on, so only the last record, with kCut6Script, plays without them.
CutSceneRecord CutScenes[kCutSceneCount] = {
    {kCut1Script, 5, 0, 1},  {kCut2Script, 9, 0, 2},  {kCut3Script, 13, 0, 3},
    {kCut4Script, 17, 0, 4}, {kCut5Script, 24, 0, 5}, {kCut6Script, 25, 0, 6},
};
