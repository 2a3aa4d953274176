/*
 * HOME points at a fresh home folder beside an exe folder, and home_ restores it afterwards.
 */
#include "tests/support/temp_home.h"

#include <stdlib.h>

TempHome::TempHome() : home_("HOME", dir_.MakeDir("home").c_str()) { dir_.MakeDir("exe"); }

void TempHome::SetHome(const std::string& value) { ::setenv("HOME", value.c_str(), 1); }

void TempHome::UnsetHome() { ::unsetenv("HOME"); }
