// Exact integer square roots and the baked whole-degree sine table used by the solver.
// Depends on FixedPoint.h only.
#include "plugin/FixedPoint.h"

#include <cmath>

namespace carrom {

u64 isqrtLarge(u64 v) {
    // A floating-point root is a first guess within a unit or so of the floor root over the whole range (53 bits
    // of precision for a 32-bit root); the integer checks below make it exact whatever the guess was, without
    // the divisions of an integer iteration.
    constexpr u64 kTop = 0xFFFFFFFFull;  // the largest root, so no square below overflows
    u64 s = static_cast<u64>(std::sqrt(static_cast<double>(v)));
    if (s > kTop) s = kTop;
    while (s * s > v) --s;
    while (s < kTop && (s + 1) * (s + 1) <= v) ++s;
    return s;
}

namespace {

// Values of 2^104 and above: a floating-point first guess, one Newton step, then integer corrections.
[[gnu::noinline]] u64 isqrtHuge(u128 v) {
    constexpr u64 kMax = ~u64{0};
    // The two halves converted apart: cheaper than the library's 128-bit conversion, and as good a guess.
    const double value = static_cast<double>(static_cast<u64>(v >> 64)) * 18446744073709551616.0 +
                         static_cast<double>(static_cast<u64>(v));
    const double guess = std::sqrt(value);
    u64 s = guess >= 18446744073709551615.0 ? kMax : static_cast<u64>(guess);
    if (s == 0) s = 1;
    // Below 2^52 the guess is already within a few units of the root (53 bits of precision); above, one Newton
    // step brings it there.
    if (s >= (u64{1} << 52)) {
        const u128 newton = (s + v / s) / 2;
        s = newton > kMax ? kMax : static_cast<u64>(newton);
    }
    while (static_cast<u128>(s) * s > v) --s;
    while (s != kMax && (static_cast<u128>(s) + 1) * (static_cast<u128>(s) + 1) <= v) ++s;
    return s;
}

}  // namespace

u64 isqrtWide(u128 v) {
    // Values above 2^64 come here, mostly the contact search's quadratics of about 2^100. A floating-point root is
    // a first guess, corrected in integers, so the result is the exact floor root whatever the guess.
    const u64 hi = static_cast<u64>(v >> 64);
    if (hi >= (u64{1} << 40)) return isqrtHuge(v);
    // Below 2^104 the root is below 2^52: the guess is within a unit or so. Both halves convert as signed values,
    // the low one halved (a unit of the value is far below what the guess can resolve).
    const double value = static_cast<double>(static_cast<i64>(hi)) * 18446744073709551616.0 +
                         static_cast<double>(static_cast<i64>(static_cast<u64>(v) >> 1)) * 2.0;
    u64 s = static_cast<u64>(static_cast<i64>(hardwareSqrt(value)));
    while (static_cast<u128>(s) * s > v) --s;
    for (u64 next = s + 1; static_cast<u128>(next) * next <= v; ++next) s = next;
    return s;
}

namespace {

// round(sin(k degrees) * 2^30) for k = 0..90.
constexpr i64 kSinTable[91] = {
    0,          18739379,   37473049,   56195305,   74900443,   93582766,   112236583,  130856211,  149435979,
    167970228,  186453311,  204879599,  223243478,  241539355,  259761657,  277904834,  295963357,  313931728,
    331804471,  349576144,  367241333,  384794656,  402230767,  419544355,  436730145,  453782903,  470697435,
    487468587,  504091252,  520560366,  536870912,  553017922,  568996477,  584801711,  600428808,  615873009,
    631129609,  646193961,  661061475,  675727625,  690187940,  704438018,  718473518,  732290163,  745883746,
    759250125,  772385229,  785285058,  797945680,  810363241,  822533958,  834454122,  846120104,  857528349,
    868675383,  879557810,  890172315,  900515665,  910584710,  920376381,  929887697,  939115760,  948057759,
    956710970,  965072759,  973140576,  980911966,  988384560,  995556083,  1002424350, 1008987269, 1015242840,
    1021189159, 1026824413, 1032146887, 1037154959, 1041847103, 1046221891, 1050277989, 1054014162, 1057429273,
    1060522280, 1063292242, 1065738315, 1067859754, 1069655912, 1071126243, 1072270298, 1073087729, 1073578288,
    1073741824,
};

i64 normaliseDegrees(i64 degrees) {
    i64 d = degrees % 360;
    if (d < 0) d += 360;
    return d;
}

}  // namespace

i64 sinDeg(i64 degrees) {
    const i64 d = normaliseDegrees(degrees);
    if (d <= 90) return kSinTable[d];
    if (d <= 180) return kSinTable[180 - d];
    if (d <= 270) return -kSinTable[d - 180];
    return -kSinTable[360 - d];
}

i64 cosDeg(i64 degrees) { return sinDeg(normaliseDegrees(degrees) + 90); }

void rotateDeg(i64& x, i64& y, i64 degrees) {
    const i64 c = cosDeg(degrees);
    const i64 s = sinDeg(degrees);
    const i64 nx = static_cast<i64>((static_cast<i128>(x) * c - static_cast<i128>(y) * s) >> kUnitShift);
    const i64 ny = static_cast<i64>((static_cast<i128>(x) * s + static_cast<i128>(y) * c) >> kUnitShift);
    x = nx;
    y = ny;
}

}  // namespace carrom
