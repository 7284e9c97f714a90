// Which of the processor's vector and bit instructions the scans may use:
// those the processor has and the system has turned on.
#pragma once

// The C library's header is written for C and GCC: clang in C++ mode knows
// no _Bool, so it takes the compiler's own check.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

namespace ph::cpu {

#if (defined(__x86_64__) || defined(__i386__)) && defined(CPU_FEATURE_ACTIVE)
// The C library asked the processor once at start and keeps its answers.
// The compiler's own check asks again, in a constructor run at every start:
// in a virtual machine each question is a trip out of it, some 50 us in all.
inline bool HasAvx2() { return CPU_FEATURE_ACTIVE(AVX2); }
inline bool HasAvx512Bw() { return CPU_FEATURE_ACTIVE(AVX512BW); }
inline bool HasPopcnt() { return CPU_FEATURE_ACTIVE(POPCNT); }
inline bool HasBmi() { return CPU_FEATURE_ACTIVE(BMI1); }
inline bool HasBmi2() { return CPU_FEATURE_ACTIVE(BMI2); }
#elif defined(__x86_64__) || defined(__i386__)
inline bool HasAvx2() { return __builtin_cpu_supports("avx2"); }
inline bool HasAvx512Bw() { return __builtin_cpu_supports("avx512bw"); }
inline bool HasPopcnt() { return __builtin_cpu_supports("popcnt"); }
inline bool HasBmi() { return __builtin_cpu_supports("bmi"); }
inline bool HasBmi2() { return __builtin_cpu_supports("bmi2"); }
#else
inline bool HasAvx2() { return false; }
inline bool HasAvx512Bw() { return false; }
inline bool HasPopcnt() { return false; }
inline bool HasBmi() { return false; }
inline bool HasBmi2() { return false; }
#endif

}  // namespace ph::cpu
