// The front end: logo, title with attract demos, selection menus.
#pragma once

// 0 stay, 1 start a race, 2 replay the race just run, 3 start an attract demo.
int MenuRunFrame();
void MenuEnter();
void MenuExit();
