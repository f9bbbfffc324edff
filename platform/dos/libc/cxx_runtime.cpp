// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdlib>
#include <new>

#include "platform/dos/libc/runtime.h"

// What the compiler's code expects of the C++ runtime: allocation, the
// destructors of objects of static lifetime, and the stop for a call of a
// pure virtual function.

namespace std {
const nothrow_t nothrow{};
}

void* operator new(size_t size) {
    return malloc(size);
}
void* operator new[](size_t size) {
    return malloc(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return malloc(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return malloc(size);
}
void operator delete(void* block) noexcept {
    free(block);
}
void operator delete[](void* block) noexcept {
    free(block);
}
void operator delete(void* block, size_t) noexcept {
    free(block);
}
void operator delete[](void* block, size_t) noexcept {
    free(block);
}

extern "C" {

void* __dso_handle = nullptr;

int __cxa_atexit(void (*destructor)(void*), void* object, void*) {
    return registerExitHandler(nullptr, destructor, object);
}

void __cxa_pure_virtual() {
    abort();
}

} // extern "C"
