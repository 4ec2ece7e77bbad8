// Integer helpers for the solver: the internal fixed-point scales, exact square roots, a baked sine table for
// whole degrees and rounding helpers whose results do not depend on the compiler or the machine.
//
// Internal scales (chosen once, used everywhere inside the solver):
//   positions, radii: int64 with 16 fraction bits (kPos = 65536 per board unit);
//   speeds: int64, 16 fraction bits per second;
//   time: int64 seconds with 32 fraction bits;
//   unit vectors: 30 fraction bits.
// The boundary uses 12 fraction bits; boundary -> internal multiplies by 16, internal -> boundary is an arithmetic
// shift right by 4 (toward negative infinity).
//
// Depends on the standard library only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace carrom {

using i32 = int32_t;
using i64 = int64_t;
using u64 = uint64_t;
using i128 = __int128;
using u128 = unsigned __int128;

inline constexpr i64 kPos = 65536;              // one board unit, internal
inline constexpr i64 kBoundaryToInternal = 16;  // Q12 -> Q16
inline constexpr i64 kOne = 4096;               // 1.0 at the boundary
inline constexpr int kUnitShift = 30;           // unit vectors
inline constexpr i64 kUnit = i64{1} << kUnitShift;
inline constexpr int kTimeShift = 32;  // seconds
inline constexpr i64 kSecond = i64{1} << kTimeShift;

// Boundary (Q12) to internal (Q16), with the value first clamped to +-limitUnits board units so no product
// made from it can overflow.
inline i64 toInternal(i32 q12, i64 limitUnits = 4096) {
    const i64 limit = limitUnits * kOne;
    return std::clamp<i64>(q12, -limit, limit) * kBoundaryToInternal;
}
// Internal to boundary: floor division by 16.
inline i32 toBoundary(i64 internal) {
    const i64 v = internal >> 4;
    return static_cast<i32>(std::clamp<i64>(v, INT32_MIN, INT32_MAX));
}
// The internal value on the boundary grid at or below it.
inline i64 snapToGrid(i64 internal) { return (internal >> 4) * kBoundaryToInternal; }

// Right shift that rounds toward zero, so a magnitude never grows through rounding. A negative value is biased
// by 2^n - 1 before the floor shift instead of being negated around it: no branch on the sign, which for the
// velocities of a break no predictor learns.
inline i64 shrTowardZero(i64 v, int n) { return (v + ((v >> 63) & ((i64{1} << n) - 1))) >> n; }
inline i64 shrTowardZero(i128 v, int n) {
    return static_cast<i64>((v + ((v >> 127) & ((static_cast<i128>(1) << n) - 1))) >> n);
}

// a * b / 2^n rounded toward zero, for any 64-bit a and b: one widening multiplication, which the compiler does not
// always find by itself among many products of shared factors.
inline i64 mulShr(i64 a, i64 b, int n) {
#if defined(__x86_64__) && defined(__GNUC__)
    i64 lo, hi;
    __asm__("imulq %3" : "=a"(lo), "=d"(hi) : "a"(a), "rm"(b) : "cc");
    return shrTowardZero((static_cast<i128>(hi) << 64) | static_cast<u64>(lo), n);
#else
    return shrTowardZero(static_cast<i128>(a) * b, n);
#endif
}

// (x, y) / len as a Q30 unit vector (len > 0, usually the floor root of x^2 + y^2), truncated toward zero so
// that len times it never exceeds (x, y): a single division for both components.
inline void unitVector(i64 x, i64 y, i64 len, i64& ux, i64& uy) {
    const i64 inv = static_cast<i64>((u64{1} << 62) / static_cast<u64>(len));  // at most 2^62: a signed factor
    ux = mulShr(x, inv, 32);
    uy = mulShr(y, inv, 32);
}

// a * b / c truncated toward zero (c > 0), in 64 bits when the product surely fits, else in 128: the same
// result either way.
inline i64 mulDiv(i64 a, i64 b, i64 c) {
    constexpr i64 k = i64{1} << 31;
    if (a > -k && a < k && b > -k && b < k) return a * b / c;
    return static_cast<i64>(static_cast<i128>(a) * b / c);
}

// n / d for a quotient known to fit in 64 bits (the contact search's times): one hardware 128-by-64 division
// where there is one, instead of the library's general 128-bit routine; exactly n / d either way.
inline u64 divNarrow(u128 n, u64 d) {
#if defined(__x86_64__)
    const u64 hi = static_cast<u64>(n >> 64);
    if (hi < d) {
        u64 q, r;
        __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(static_cast<u64>(n)), "d"(hi), "rm"(d) : "cc");
        return q;
    }
#endif
    return static_cast<u64>(n / d);
}

// IEEE square root, correctly rounded: what std::sqrt gives, without its errno path.
inline double hardwareSqrt(double x) {
#if defined(__x86_64__) && defined(__GNUC__)
    __asm__("sqrtsd %0, %0" : "+x"(x));
    return x;
#else
    return std::sqrt(x);
#endif
}

// Exact floor square roots (integer results for every input). Speeds and short distances square to below 2^52,
// where the root is one hardware square root inline; larger values take a floating-point first guess that is
// corrected in integers, out of line.
u64 isqrtLarge(u64 v);  // v >= 2^52
u64 isqrtWide(u128 v);  // v >= 2^64
inline u64 isqrt(u64 v) {
    // Below 2^52 the value converts exactly, and its correctly rounded root stays more than half a step of the
    // double grid below the next integer ((k + 1)^2 - 1 has a root below k + 1 - 1 / (2 (k + 1)), k + 1 <= 2^26),
    // so truncating it gives the floor root itself.
    if (v >= (u64{1} << 52)) return isqrtLarge(v);
    return static_cast<u64>(static_cast<i64>(hardwareSqrt(static_cast<double>(static_cast<i64>(v)))));
}
inline u64 isqrt(u128 v) {
    if ((v >> 64) == 0) return isqrt(static_cast<u64>(v));
    return isqrtWide(v);
}
inline i64 isqrtSigned(i64 v) { return v <= 0 ? 0 : static_cast<i64>(isqrt(static_cast<u64>(v))); }

// The least root whose square reaches v (v at most (2^64 - 1)^2), inline: the contact search rounds its times
// with it. Its values lie mostly in [2^64, 2^104), where a floating-point guess from the two halves (converted as
// signed values, the low one halved: a unit is far below what the guess resolves) is within a unit or so; the
// guess is truncated, so one above it is mostly the answer already, and two squares confirm it.
[[gnu::always_inline]] inline u64 isqrtCeil(u128 v) {
    const u64 hi = static_cast<u64>(v >> 64);
    u64 root;
    if (hi - 1 < (u64{1} << 40) - 1) [[likely]] {
        root = static_cast<u64>(static_cast<i64>(
                   hardwareSqrt(static_cast<double>(static_cast<i64>(hi)) * 18446744073709551616.0 +
                                static_cast<double>(static_cast<i64>(static_cast<u64>(v) >> 1)) * 2.0))) +
               1;
        while (static_cast<u128>(root - 1) * (root - 1) >= v) --root;
        while (static_cast<u128>(root) * root < v) ++root;
    } else {
        root = isqrt(v);
        if (static_cast<u128>(root) * root < v) ++root;
    }
    return root;
}

// sin and cos of whole degrees with 30 fraction bits, from a baked table (no floating point involved).
i64 sinDeg(i64 degrees);
i64 cosDeg(i64 degrees);

// (x, y) rotated counter-clockwise by whole degrees; x and y must stay below 2^32 in magnitude.
void rotateDeg(i64& x, i64& y, i64 degrees);

}  // namespace carrom
