#pragma once
// Placeholder bodies of services whose subsystem is not built yet. They are weak, so a
// test links a recording fake of the same name in their place; each says once, at debug
// level, that it ran, so a log shows at a glance what the run skipped.

#define VELKOR_PENDING __attribute__((weak))

// Logs "not built yet: <name>" at debug level, once per name.
void NotePendingService(const char* name);
