// libFuzzer target over the model and track stream readers. Build with
// -DK3_FUZZ=ON and clang; run as build/gwloader_fuzz [corpus folder].
#include <cstddef>
#include <cstdint>

#include "fuzz/loader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzLoadBuffers(data, size);
    return 0;
}
