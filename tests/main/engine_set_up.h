#pragma once
// What a test program that links the whole engine runs before its tests, as GameMain does
// first: null in the programs that link parts of it.
extern void (*EngineSetUp)();
