/*
 * Polls the bound keys and packs them into a button word with press and release edges. KeyInit
 * empties the bindings, so KeyBind calls must follow it. KeyRead refills one shared state and
 * returns its address.
 */
#include "gwlib/src/key.h"

#include "platform/plat.h"

namespace {
PlatWindow* g_window = nullptr;
KeyBinding g_bindings[kKeyMaxBindings];
uint8_t g_count = 0;
KeyState g_state = {0, 0, 0, 0};

void ClearBindings() {
    for (KeyBinding& b : g_bindings) b = {0, 0};
    g_count = 0;
}
}  // namespace

int KeyInit(PlatWindow* window, int mode) {
    if (!window || mode != kKeyMode) return -3;
    g_window = window;
    ClearBindings();
    KeyClearState(&g_state);
    return 0;
}

void KeyExit() {
    g_window = nullptr;
    ClearBindings();
}

int KeyBind(int virtualKey, int button) {
    if (g_count >= kKeyMaxBindings) return -5;
    if (button < 1 || button > 32) return -3;
    const uint8_t key = uint8_t(virtualKey);
    // Keys are compared after the cut to 8 bits. A key or button already bound gives -8.
    for (int i = 0; i < g_count; ++i)
        if (g_bindings[i].key == key) return -8;
    for (int i = 0; i < g_count; ++i)
        if (g_bindings[i].button == button) return -8;
    g_bindings[g_count++] = {key, uint8_t(button)};
    return 0;
}

KeyState* KeyRead() {
    // A key still down when focus returns counts as pressed again.
    if (!g_window || !PlatHasFocus(g_window)) {
        KeyClearState(&g_state);
        return &g_state;
    }
    const uint32_t prevHeld = g_state.held, prevNotHeld = g_state.notHeld;
    uint32_t held = 0;
    // Button 1 sets bit 0 and button 32 sets bit 31.
    for (int i = 0; i < g_count; ++i)
        if (PlatKeyDown(g_bindings[i].key)) held |= 1u << (g_bindings[i].button - 1);
    g_state.held = held;
    g_state.notHeld = ~held;
    g_state.pressed = prevNotHeld & held;
    g_state.released = prevHeld & ~held;
    return &g_state;
}

void KeyClearState(KeyState* s) {
    if (!s) return;
    s->held = 0;
    s->notHeld = 0xFFFFFFFFu;
    s->pressed = 0;
    s->released = 0;
}
