// Debug-text queue: texts with a screen position, never drawn by the game.
#pragma once

#include <cstdint>

void DbgAddText(int32_t x, int32_t y, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
