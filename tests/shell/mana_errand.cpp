#include "tests/shell/mana_errand.h"

#include <cstdint>

#include "engine/shell/core/game_state.h"
#include "engine/world/objectives.h"
#include "engine/world/thing_table.h"
#include "tests/shell/demo_flight.h"

namespace {

constexpr int kCell = 256;
constexpr int kClaimReach = 3 * kCell;  // the wizard stops this near an orb to claim it
constexpr int kTurnsBetweenClaims = 8;  // a press of the claim spell's button this often
constexpr uint8_t kOrbModel = 39;

PlayerRecord& Local() { return LocalPlayerRecord(); }
WizardRecord& LocalRecord() { return Local().dword_0x3E6_2BE4_12228; }
Thing& LocalWizard() { return ThingAtIndex(Local().playerIndex_0x00a_2BE4_11240); }

int16_t Along(uint16_t to, uint16_t from) { return static_cast<int16_t>(to - from); }

// The orb no one has claimed for the local wizard nearest to it, null when none is left, and
// its squared distance.
const Thing* NearestUnclaimedOrb(const Thing& wizard, int64_t& distance2) {
  const Thing* nearest = nullptr;
  ForEachInList(TurnThingLists[kTurnListMana], [&](Thing* orb) {
    if (orb->subtype_0x40_64 != kOrbModel ||
        orb->playerEntityIndex_0x94_148 == Local().playerIndex_0x00a_2BE4_11240) {
      return;
    }
    const int64_t dx = Along(orb->array_0x4C_76.x, wizard.array_0x4C_76.x);
    const int64_t dy = Along(orb->array_0x4C_76.y, wizard.array_0x4C_76.y);
    if (nearest == nullptr || dx * dx + dy * dy < distance2) {
      nearest = orb;
      distance2 = dx * dx + dy * dy;
    }
  });
  return nearest;
}

bool ManaObjectiveMet() {
  return D41A0_0.struct_0x3659C[LocalPlayerSlot()].substr_3659C.stage_0x3659F[0] == kObjectiveMet;
}

// Back until the skiff stands; true once it does.
bool Stopped(Controls& controls) {
  if (LocalRecord().speed_0xc_12 == 0) {
    return true;
  }
  controls.buttons = kBackButton;
  return false;
}

}  // namespace

Controls ManaErrandPlayer::Turn(int turn) {
  Controls controls;
  switch (phase_) {
    case Phase::ToTheClaimSpell:
      controls = FlyTowards(goal_);
      if (LocalRecord().str_611.SpellIndexLeft_0x451_1105 == kClaimSpell) {
        phase_ = Phase::Stop;
      }
      break;
    case Phase::Stop:
      if (Stopped(controls)) {
        controls.buttons = kFireRight;  // the castle spell
        phase_ = Phase::Found;
      }
      break;
    case Phase::Found:
      if (LocalRecord().CastleEntityIndex_0x3A_58 != 0) {
        phase_ = Phase::Claim;
      }
      break;
    case Phase::Claim:
      if (ManaObjectiveMet()) {
        phase_ = Phase::ToThePlace;
        controls = FlyTowards(goal_);
      } else {
        controls = ClaimNearestOrb(turn);
      }
      break;
    case Phase::ToThePlace:
      controls = FlyTowards(goal_);
      break;
  }
  return controls;
}

Controls ManaErrandPlayer::ClaimNearestOrb(int turn) {
  Controls controls;
  const Thing& wizard = LocalWizard();
  int64_t distance2 = 0;
  const Thing* orb = NearestUnclaimedOrb(wizard, distance2);
  if (orb == nullptr) {
    return controls;
  }
  if (distance2 > int64_t{kClaimReach} * kClaimReach) {
    return FlyTowards({static_cast<uint16_t>(orb->array_0x4C_76.x / kCell),
                       static_cast<uint16_t>(orb->array_0x4C_76.y / kCell)});
  }
  if (!Stopped(controls)) {
    return controls;
  }
  // The pointer stays on the orb while the cast runs: the beam leaves on a later turn.
  return AimedAt(*orb, turn % kTurnsBetweenClaims == 0 ? kFireLeft : 0);
}
