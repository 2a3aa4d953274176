// The match score of a network level, which the wizards, the turn input and the main loop
// share.
#include "engine/actors/actors.h"

PlayerScoreRecord PlayerScore;
