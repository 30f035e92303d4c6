// The light table.
#pragma once

// All slots free.
void LitInit();
