/*
 * Reads and edits profile files as plain lists of lines. Each call loads the whole file, finds the
 * section header and its key lines, and a writing call then changes the list and replaces the
 * file. Nothing is kept between calls, so every call sees the file as it is on disk. Lines that
 * are not edited go back with their text unchanged, comments and blank lines included.
 */
#include "k3/shell/prof.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/plat.h"

namespace {
using Lines = std::vector<std::string>;

// Strips blanks and tabs at the ends only. A string of nothing else returns early, as there is no
// first or last character to measure from.
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Case is ignored for ASCII only; bytes of 128 and above must be equal. The bytes are made
// unsigned because std::tolower is undefined for negative values.
bool SameName(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y && !(x < 128 && y < 128 && std::tolower(x) == std::tolower(y))) return false;
    }
    return true;
}

// The name of a "[name]" line; false for any other line.
bool SectionName(const std::string& line, std::string* name) {
    // Text after the closing bracket is ignored: "[ A ] x" names section "A", while "[A" is no
    // header.
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

// The key and value of a "key=value" line; false for any other line.
bool KeyLine(const std::string& line, std::string* key, std::string* value) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return false;
    // The first '=' splits the line, so "a=b=c" has the key "a" and the value "b=c".
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    *key = Trim(t.substr(0, eq));
    if (value) *value = Trim(t.substr(eq + 1));
    return true;
}

// The lines of the file; a missing file is empty, one that exists but cannot
// be read fails (a rewrite would lose it).
bool ReadLines(const char* path, Lines* lines) {
    lines->clear();
    std::vector<unsigned char> bytes;
    if (!PlatReadFile(path, &bytes)) return !ProfFileExists(path);
    std::string line;
    for (unsigned char c : bytes) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines->push_back(line);
            line.clear();
        } else {
            line.push_back(char(c));
        }
    }
    // The last line may lack a newline and still counts, while a newline at the end of the file
    // adds no empty line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines->push_back(line);
    return true;
}

bool WriteLines(const char* path, const Lines& lines) {
    std::string text;
    // Every line gets an LF, including a last one that had none.
    for (const std::string& l : lines) text += l + "\n";
    return PlatWriteFileAtomic(path, text.data(), text.size());
}

// Index of the section's header, or lines.size().
size_t FindSection(const Lines& lines, const char* section) {
    // The first match wins; a later section of the same name is never reached.
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i)
        if (SectionName(lines[i], &name) && SameName(name, section)) return i;
    return lines.size();
}

// One past the section's last line (the next header or the end).
size_t SectionEnd(const Lines& lines, size_t header) {
    std::string name;
    size_t i = header + 1;
    while (i < lines.size() && !SectionName(lines[i], &name)) ++i;
    return i;
}

// One past the section's last key line: new keys go there, before any
// blank lines that part it from the next section.
size_t AfterLastKey(const Lines& lines, size_t header) {
    const size_t end = SectionEnd(lines, header);
    // With no keys the place is right below the header. With the header at 0, "a=1" at 1 and a
    // blank line at 2, it is 2.
    size_t at = header + 1;
    std::string key;
    for (size_t i = header + 1; i < end; ++i)
        if (KeyLine(lines[i], &key, nullptr)) at = i + 1;
    return at;
}
}  // namespace

bool ProfFileExists(const char* path) {
    if (!path || !*path) return false;
    // With an error code the test returns false on failure instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(PlatResolvePath(path), ec);
}

uint32_t ProfGetString(const char* section, const char* key, const char* def, char* out,
                       uint32_t size, const char* path) {
    // A buffer of size 0 has no room for the terminator, and size - 1 would wrap round.
    if (!out || size == 0) return 0;
    // Stays the result unless a key line matches, also when the file cannot be read. A key that is
    // present with an empty value gives "", not def.
    std::string value = def ? def : "";
    Lines lines;
    if (section && key && path && ReadLines(path, &lines)) {
        const size_t h = FindSection(lines, section);
        if (h < lines.size()) {
            const size_t end = SectionEnd(lines, h);
            std::string k, v;
            for (size_t i = h + 1; i < end; ++i)
                if (KeyLine(lines[i], &k, &v) && SameName(k, key)) {
                    value = v;
                    break;
                }
        }
    }
    // A value of "abcdef" with size 4 copies "abc" and returns 3.
    const size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return uint32_t(n);
}

bool ProfWriteString(const char* section, const char* key, const char* value, const char* path) {
    if (!section || !path) return false;
    Lines lines;
    if (!ReadLines(path, &lines)) return false;
    const size_t h = FindSection(lines, section);
    if (!key) {
        // Everything from the header up to the next one goes, comments included.
        if (h < lines.size())
            lines.erase(lines.begin() + long(h), lines.begin() + long(SectionEnd(lines, h)));
        return WriteLines(path, lines);
    }
    const std::string line = std::string(key) + "=" + (value ? value : "");
    if (h == lines.size()) {
        // There is nothing to remove, so no section is added, but the file is still written.
        if (!value) return WriteLines(path, lines);
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(line);
        return WriteLines(path, lines);
    }
    const size_t end = SectionEnd(lines, h);
    std::string k;
    for (size_t i = h + 1; i < end; ++i) {
        // Only the first matching line is changed, the same one ProfGetString reads. The loop
        // returns right after the edit, so end never goes stale.
        if (!KeyLine(lines[i], &k, nullptr) || !SameName(k, key)) continue;
        if (value) lines[i] = line;
        else lines.erase(lines.begin() + long(i));
        return WriteLines(path, lines);
    }
    if (value) lines.insert(lines.begin() + long(AfterLastKey(lines, h)), line);
    return WriteLines(path, lines);
}

bool ProfWriteSection(const char* section, const char* pairs, const char* path) {
    if (!section || !path) return false;
    Lines lines;
    if (!ReadLines(path, &lines)) return false;
    Lines fresh;
    // Each step passes one string and its terminator; an empty string ends the list. The strings
    // are taken as they are, without a check for '='.
    for (const char* p = pairs; p && *p; p += std::strlen(p) + 1) fresh.push_back(p);
    size_t h = FindSection(lines, section);
    // h was the old line count, so after the push it is the index of the new header.
    if (h == lines.size()) lines.push_back("[" + std::string(section) + "]");
    // The old keys go; comments and blank lines of the section stay.
    const size_t end = SectionEnd(lines, h);
    Lines kept;
    std::string k;
    for (size_t i = h + 1; i < end; ++i)
        if (!KeyLine(lines[i], &k, nullptr)) kept.push_back(lines[i]);
    // The new pairs come first, then the lines that were kept.
    fresh.insert(fresh.end(), kept.begin(), kept.end());
    // Erased before the insert, while end still marks the old section's end.
    lines.erase(lines.begin() + long(h) + 1, lines.begin() + long(end));
    lines.insert(lines.begin() + long(h) + 1, fresh.begin(), fresh.end());
    return WriteLines(path, lines);
}
