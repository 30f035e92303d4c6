/*
 * Copies one row of the demo table into GameInfo, after three settings common to all demos that
 * are written even when the number is out of range.
 */
#include "k3/shell/st.h"

#include "k3/race/ghost.h"
#include "k3/shell/gameinfo.h"
#include "platform/plat.h"

void StSetMenu2GameInfo_Demo(int32_t demoNumber) {
    GameInfoSet(1, 0, 0, 2);
    GameInfoSet(22, 0, 0, 2);
    GameInfoSet(5, 0, 0, 1);
    if (demoNumber < 1 || demoNumber > kStDemoCount) {
        PlatMessageBox("StSetMenu2GameInfo_Demo", "バグです");
        return;
    }
    const StDemoSetup& d = DemoSetups[demoNumber - 1];
    GameInfoSet(0, 0, 0, d.mode);
    // Demo 2 races the demo ghost; the mode just set lets it load.
    if (demoNumber == 2) GhostLoadForCourse(1);
    GameInfoSet(21, 0, 0, demoNumber);
    // The course id is split into three base-3 digits: 11 gives 1, 0 and 2.
    GameInfoSet(2, 0, 0, d.courseId / 9);
    GameInfoSet(3, 0, 0, d.courseId / 3 % 3);
    GameInfoSet(4, 0, 0, d.courseId % 3);
    GameInfoSet(7, 0, 0, d.playerMech);
    GameInfoSet(7, 1, 0, d.rivalMech);
    GameInfoSet(10, 0, 0, d.playerSpecial);
    GameInfoSet(10, 1, 0, d.rivalSpecial);
}
