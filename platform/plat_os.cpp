#include <sys/utsname.h>

#include <cstring>
#include <string>

#include "platform/plat.h"

namespace {
// Leading decimal digits of s as a number; s moves past them and one '.'.
uint32_t TakeNumber(const char** s) {
    uint32_t v = 0;
    while (**s >= '0' && **s <= '9') {
        v = v * 10 + uint32_t(**s - '0');
        ++*s;
    }
    if (**s == '.') ++*s;
    return v;
}
}  // namespace

bool PlatGetOsVersion(PlatOsVersion* out) {
    if (!out) return false;
    std::memset(out, 0, sizeof *out);
    utsname u;
    if (::uname(&u) != 0) return false;
    const char* r = u.release;
    out->major = TakeNumber(&r);
    out->minor = TakeNumber(&r);
    out->build = TakeNumber(&r);
    out->platformId = 2;
    // Cut to the field, the last byte kept zero.
    const std::string text = std::string(u.sysname) + " " + u.version;
    text.copy(out->text, sizeof out->text - 1);
    return true;
}
