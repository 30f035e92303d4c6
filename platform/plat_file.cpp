// Data-file paths: the game writes them Windows-style and in any letter case.
#include "platform/plat.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {
// Finds data files whose written path differs from the disk in slashes or letter case, and reads
// and writes them through the path found. Opening, reading and writing all go through the same
// resolver, so a file written under one spelling is found under another.
bool Exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The entry of dir whose name matches name ignoring case; empty when none does.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
    // An empty dir is the working folder, as in Join. If several names differ only in case, the
    // first one the system lists wins.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}
}  // namespace

// Walks the path one component at a time, fixing each against the folder resolved so far. With
// data/maps on disk, "DATA\.\Maps\new.txt" becomes "data/maps/new.txt"; the missing last name
// stays as written, so a new file can be created there.
std::string PlatResolvePath(const char* path) {
    if (!path) return {};
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    std::string out = !p.empty() && p[0] == '/' ? "/" : "";
    bool resolving = true;  // once a component is missing, the rest stays as written
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string comp = p.substr(i, j - i);
        i = j + 1;
        if (comp.empty() || comp == ".") continue;  // one spelling per file
        // An exact match is tried first, so it wins over a sibling in another case and saves
        // reading the folder.
        if (resolving && comp != ".." && !Exists(Join(out, comp))) {
            std::string match = FindIgnoringCase(out, comp);
            if (match.empty())
                resolving = false;
            else
                comp = match;
        }
        out = Join(out, comp);
    }
    if (out.empty()) return p.empty() || p.back() == '/' ? "" : ".";  // the working folder
    if (p.back() == '/' && out.back() != '/') out += '/';
    return out;
}

FILE* PlatOpenFile(const char* path, const char* mode) {
    if (!path || !*path || !mode) return nullptr;
    return std::fopen(PlatResolvePath(path).c_str(), mode);
}

// Writes a neighbour file and renames it over the target, so a failure leaves the old contents in
// place.
bool PlatWriteFileAtomic(const char* path, const void* data, size_t size) {
    if (!path || !*path || (size && !data)) return false;
    std::string target = PlatResolvePath(path);
    std::string tmp = target + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = (std::fflush(f) == 0) && ok;
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = std::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

// A read error returns false but leaves the bytes read so far in out.
bool PlatReadFile(const char* path, std::vector<unsigned char>* out) {
    if (!out) return false;
    out->clear();
    FILE* f = PlatOpenFile(path, "rb");
    if (!f) return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
