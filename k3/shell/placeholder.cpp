#include "k3/shell/placeholder.h"

namespace {
std::vector<std::string> g_calls;
}  // namespace

void PlaceholderNote(const char* call, int arg) {
    // Bounded: a long run must not grow without end.
    if (g_calls.size() >= 65536) g_calls.erase(g_calls.begin(), g_calls.begin() + 32768);
    g_calls.push_back(std::string(call) + "(" + std::to_string(arg) + ")");
}
const std::vector<std::string>& PlaceholderCalls() { return g_calls; }
void PlaceholderClearCalls() { g_calls.clear(); }
