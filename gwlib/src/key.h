// Keyboard: up to 32 bound keys read as a 32-bit button word with edge words.
#pragma once

#include <cstdint>

struct PlatWindow;

struct KeyBinding {
    uint8_t key;     // virtual-key code
    uint8_t button;  // 1..32
};

// Bit n-1 stands for button n.
struct KeyState {
    uint32_t held;
    uint32_t notHeld;
    uint32_t pressed;
    uint32_t released;
};

inline constexpr int kKeyMaxBindings = 32;
inline constexpr int kKeyMode = 3;  // the only mode

int KeyInit(PlatWindow* window, int mode);
void KeyExit();
int KeyBind(int virtualKey, int button);
KeyState* KeyRead();
void KeyClearState(KeyState* s);
