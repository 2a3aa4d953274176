#pragma once
// Waits until the X server in DISPLAY takes connections: a server that has just started, or
// one busy with many test programs at once, may refuse the first ones. False after ~10 s.
bool WaitForXDisplay();
