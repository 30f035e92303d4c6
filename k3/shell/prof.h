// Profile files: "[SECTION]" lines, each followed by its "key=value" lines.
// Section and key names match case-insensitively; LF and CRLF lines read
// alike, LF is written; every write rewrites the file whole and atomically.
#pragma once

#include <cstdint>

// True when something exists at the path (a file or anything else).
bool ProfFileExists(const char* path);

// Copies the key's value (def, or "", when the file, section or key is
// missing) into out, at most size - 1 characters and a terminator; returns
// the characters copied.
uint32_t ProfGetString(const char* section, const char* key, const char* def, char* out,
                       uint32_t size, const char* path);

// Replaces the key's line or adds it (and its section). A null value removes
// the key; a null key removes the section. False when the file exists but
// cannot be read, or the write fails.
bool ProfWriteString(const char* section, const char* key, const char* value, const char* path);

// Replaces the section's keys with pairs, "key=value" strings each ended by a
// '\0' and the list by another '\0' (an empty list leaves the bare section).
bool ProfWriteSection(const char* section, const char* pairs, const char* path);
