// AVX2 needs the instructions (leaf 7, EBX bit 5), AVX itself and the system's saving of the
// 32-byte registers (leaf 1, ECX bits 27 and 28, and bits 1 and 2 of XCR0).
#include "state/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>

namespace {

bool askProcessor() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool osSavesState = (ecx & (1u << 27)) != 0, avx = (ecx & (1u << 28)) != 0;
    if (!osSavesState || !avx) return false;
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    if ((xcr0Low & 0x6u) != 0x6u) return false;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ebx & (1u << 5)) != 0;
}

}  // namespace

// Asked once: under a hypervisor each cpuid is trapped, and a matcher is built per table.
bool processorHasAvx2() {
    static const bool hasAvx2 = askProcessor();
    return hasAvx2;
}
#else
bool processorHasAvx2() { return false; }
#endif
