// Whether the processor and the system let the program use 32-byte vector instructions
// (AVX2), asked of the processor itself when the translator's matcher is built or the viewer's
// search chooses its scan. The compiler's own __builtin_cpu_supports would instead link a
// constructor that queries every processor feature at the start of every run, viewer runs
// included, which under a hypervisor (where each query is trapped) costs a noticeable share of
// the start-up.
#pragma once

bool processorHasAvx2();
