#pragma once
// A player of a demo level's mana errand (DemoManaTask), as a person at the controls would play
// it: on toward the flight's place over the claim spell lying on the way (it comes into the
// left hand), a stop there to cast the castle spell, then to the orbs one at a time, stopping
// short of each to claim it with the beam aimed at it while the castle's balloon fetches what
// is claimed; once the errand's objective is met, on to the flight's place.
#include "tests/shell/demo_levels_fixture.h"
#include "tests/support/demo_levels.h"

class ManaErrandPlayer {
 public:
  explicit ManaErrandPlayer(const DemoLevel& level) : goal_(level.flight.goal) {}

  // This turn's controls, from what the turn left to see.
  Controls Turn(int turn);

 private:
  enum class Phase { ToTheClaimSpell, Stop, Found, Claim, ToThePlace };

  Controls ClaimNearestOrb(int turn);

  DemoCell goal_;
  Phase phase_ = Phase::ToTheClaimSpell;
};
