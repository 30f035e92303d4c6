// The attract demos: each DemoSetups row raced live by the harness bot on
// the land driver, saved as the game's demo file, then played back as the
// game plays it and checked against the recording.
#pragma once

#include <string>
#include <vector>

#include "tools/harness/harness.h"

// The demo files below the working directory.
std::string DemoMakerPath(int number);  // number 1..5
inline constexpr const char* kDemoMakerGhostPath = "./Data/demo/ghost_demo.dat";

// Both humans' bot: the land driver, with primary fire at intervals in combat.
void DemoMakerBot(int frame, HarnessPads* pads);

// ghost_demo.dat, demo 2's ghost: a mode-2 run of mech 0 on course 0, to the
// finish within the samples the file keeps. The harness is open and the data
// set is in the working directory.
bool DemoMakerRecordGhost(std::string* error);
// Demo `number` raced live from its row (StSetMenu2GameInfo_Demo) and saved
// with GhostWriteFile; fails when the file cannot keep the whole run (demo 2
// must finish within it).
bool DemoMakerRecord(int number, HarnessRun* live, std::string* error);
// The demo's file played back as the game does (RaceEnd, GhostReadFile,
// RaceStart kind 1); fails unless every racer's state equals the recording's
// at every frame up to its end.
bool DemoMakerPlayBack(int number, const HarnessRun& live, HarnessRun* replay, std::string* error);

// Opens the harness, makes and checks ghost_demo.dat and demo_1..5.dat below
// root/Data/demo, closes it. The rest of the data set must be written.
bool DemoMakerWriteAll(const std::string& root, std::vector<std::string>* written,
                       std::string* error);
// k3-mkdata's step: nothing when `args` holds "--no-demos"; else the demos
// are made when one is missing or the program's build differs from the one
// that made them. False (after a message) on failure.
bool DemoMakerRunForMkdata(const std::string& root, const std::vector<std::string>& args);
