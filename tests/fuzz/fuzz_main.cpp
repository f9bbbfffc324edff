// SPDX-License-Identifier: GPL-2.0-or-later
// The libFuzzer entry of one target, chosen at build time.
#include "fuzz_harness.h"

#include <cstdio>
#include <cstdlib>

void harnessFailure(const char* what) {
    fprintf(stderr, "broken promise: %s\n", what);
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FUZZ_TARGET(data, size);
    return 0;
}
