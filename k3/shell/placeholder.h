// Modules that are not built yet stand here with bodies that do nothing; each
// notes its calls, so the code around them can already be run and checked.
#pragma once

#include <string>
#include <vector>

void PlaceholderNote(const char* call, int arg = 0);
const std::vector<std::string>& PlaceholderCalls();
void PlaceholderClearCalls();
