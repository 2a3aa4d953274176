// The class-10 states that only count down, mark themselves or die, and the gate commands
// that open or close the gate they stand on.
#include "engine/shell/core/game_state.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/world.h"

// This timer dies one call later than LifeRanOut: life 0 becomes -1 and lives on, and the next
// call reaches -2 and marks it dead.
void EffectTimerState_212100(Thing* thing) {
  thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -1);
  if (thing->dword_0x8 < -1) {
    MarkThingDead(thing);
  }
}

void EffectTimerState_212890(Thing* thing) { LifeRanOut(thing); }

// This timer dies on the call that brings life to 0 or below, so from 3 it marks itself dead on
// its third call.
void EffectTimerState_21B630(Thing* thing) {
  thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -1);
  if (thing->dword_0x8 <= 0) {
    MarkThingDead(thing);
  }
}

void MarkedTimerState_216600(Thing* thing) {
  // The counter rises on every call, the dying one included; the start mark is set on the first
  // call that does not die.
  thing->dword_0x10_16 += 1;
  if (!LifeRanOut(thing)) {
    FirstEffectTurn(thing);
  }
}

void DieAtOnceState_212870(Thing* thing) { MarkThingDead(thing); }
void DieAtOnceState_212920(Thing* thing) { MarkThingDead(thing); }
void DieAtOnceState_215330(Thing* thing) { MarkThingDead(thing); }
void DieAtOnceState_215350(Thing* thing) { MarkThingDead(thing); }
void DieAtOnceState_215480(Thing* thing) { MarkThingDead(thing); }
void DieAtOnceState_215520(Thing* thing) { MarkThingDead(thing); }
void DieAtOnceState_2162A0(Thing* thing) { MarkThingDead(thing); }
void DieAtOnceState_219E20(Thing* thing) { MarkThingDead(thing); }
void DieAtOnceState_219E40(Thing* thing) { MarkThingDead(thing); }

namespace {

constexpr int32_t kGateOpens = 2;
constexpr int32_t kGateCloses = 1;

void CommandGate(Thing* command, int32_t gateLife) {
  // A gate found at the command's cell takes the command's value as its life; the command dies
  // after this one call either way.
  if (Thing* gate = FindShaperAtCell(command)) {
    gate->dword_0x8 = gateLife;
  }
  MarkThingDead(command);
}

}  // namespace

void OpenGateCommandState_215390(Thing* thing) { CommandGate(thing, kGateOpens); }
void CloseGateCommandState_2153C0(Thing* thing) { CommandGate(thing, kGateCloses); }
