// The solver's integer helpers, compiled into the test from their own source: exact floor and ceiling square roots
// around perfect squares and at the ends of the 64- and 128-bit ranges, the baked sine table, and the boundary
// conversions that every position goes through.
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/FixedPoint.h"

using namespace carrom;

TEST(SolverFixedPoint, SquareRootsAreExactFloorsAcrossTheRange) {
    const u64 roots64[] = {1, 2, 3, 1000, 65535, 65536, 4294967295ull, 3037000499ull};
    for (u64 r : roots64) {
        const u64 sq = r * r;
        EXPECT_EQ(isqrt(sq), r);
        EXPECT_EQ(isqrt(sq - 1), r - 1) << r;
        EXPECT_EQ(isqrt(sq + 1), r) << r;
    }
    EXPECT_EQ(isqrt(u64{0}), 0u);
    EXPECT_EQ(isqrt(~u64{0}), 4294967295ull);
    // Every square and its neighbours over runs of roots where the method changes: below 2^52 the 64-bit root is
    // the truncated hardware one with no correction (a rounded root would first reach the next integer at the top
    // of that range); 128-bit values take a guess from halves converted as signed values up to 2^104 (roots up
    // to 2^52), and a Newton step above.
    const u64 runs[] = {(1ull << 26) - 20000, (1ull << 32) - 10, (1ull << 50) - 10000, (1ull << 52) - 10000,
                        (1ull << 63) - 100};
    for (u64 from : runs) {
        for (u64 r = from; r <= from + 20002 && r != 0; ++r) {
            const u128 sq = static_cast<u128>(r) * r;
            ASSERT_EQ(isqrt(sq - 1), r - 1) << r;
            ASSERT_EQ(isqrt(sq), r) << r;
            ASSERT_EQ(isqrt(sq + 2 * static_cast<u128>(r)), r) << r;  // (r + 1)^2 - 1
        }
    }
    EXPECT_EQ(isqrt(u64{(1ull << 52) - 1}), (1ull << 26) - 1);
    EXPECT_EQ(isqrt(u64{1} << 52), 1ull << 26);
    // Roots either side of 2^52, where the 128-bit root stops trusting its floating-point guess alone.
    const u64 roots128[] = {4294967296ull,    123456789012345ull, (1ull << 52) - 1, 1ull << 52,
                            (1ull << 52) + 1, 1ull << 53,         (1ull << 53) + 1, ~u64{0}};
    for (u64 r : roots128) {
        const u128 sq = static_cast<u128>(r) * r;
        EXPECT_EQ(isqrt(sq), r);
        EXPECT_EQ(isqrt(sq - 1), r - 1) << r;
        if (r != ~u64{0}) {
            EXPECT_EQ(isqrt(sq + 1), r) << r;
        }
    }
    EXPECT_EQ(isqrt(~u128{0}), ~u64{0});
    EXPECT_EQ(isqrt(u128{1} << 64), u64{1} << 32);
    // Every small value, and a spread of values over the whole 64-bit range.
    auto exact = [](u64 v) {
        const u128 r = isqrt(v);
        return r * r <= v && (r + 1) * (r + 1) > v;
    };
    for (u64 v = 0; v < 70000; ++v) ASSERT_TRUE(exact(v)) << v;
    u64 v = 1;
    for (int k = 0; k < 200000; ++k) {
        v = v * 6364136223846793005ull + 1442695040888963407ull;
        ASSERT_TRUE(exact(v >> (k % 64))) << (v >> (k % 64));
    }
    // And a spread over the whole 128-bit range.
    auto exact128 = [](u128 w) {
        const u128 r = isqrt(w);
        return r * r <= w && (r + 1) * (r + 1) > w;
    };
    for (int k = 0; k < 200000; ++k) {
        v = v * 6364136223846793005ull + 1442695040888963407ull;
        const u128 w = ((static_cast<u128>(v) << 64) | (v * 2862933555777941757ull)) >> (k % 128);
        ASSERT_TRUE(exact128(w)) << static_cast<double>(w);
    }
}

TEST(SolverFixedPoint, CeilingRootsAreTheLeastRootWhoseSquareReaches) {
    auto least = [](u128 v, u64 r) {
        return static_cast<u128>(r) * r >= v && (r == 0 || static_cast<u128>(r - 1) * (r - 1) < v);
    };
    // Every square and its neighbours over runs of roots where the method changes: values from 2^64 up to 2^104
    // (roots 2^32 to 2^52) start from a floating-point guess, the others from the floor root.
    const u64 runs[] = {0, (1ull << 32) - 10000, (1ull << 52) - 10000, (1ull << 62) - 100};
    for (u64 from : runs) {
        for (u64 r = from; r <= from + 20002; ++r) {
            const u128 sq = static_cast<u128>(r) * r;
            if (r > 1) {  // r^2 - 1 lies above (r - 1)^2
                ASSERT_EQ(isqrtCeil(sq - 1), r) << r;
            }
            ASSERT_EQ(isqrtCeil(sq), r) << r;
            ASSERT_EQ(isqrtCeil(sq + 1), r + 1) << r;
        }
    }
    // The ends of the guessed range and of the domain.
    for (u128 v : {u128{1} << 64, (u128{1} << 64) - 1, (u128{1} << 64) + 1, u128{1} << 104, (u128{1} << 104) - 1,
                   (u128{1} << 104) + 1, static_cast<u128>(~u64{0}) * ~u64{0}}) {
        ASSERT_TRUE(least(v, isqrtCeil(v))) << static_cast<double>(v);
    }
    // A spread of values up to (2^64 - 1)^2.
    u64 v = 3;
    for (int k = 0; k < 200000; ++k) {
        v = v * 6364136223846793005ull + 1442695040888963407ull;
        const u128 w = ((static_cast<u128>(v >> 1) << 64) | (v * 2862933555777941757ull)) >> (k % 128);
        ASSERT_TRUE(least(w, isqrtCeil(w))) << static_cast<double>(w);
    }
}

TEST(SolverFixedPoint, NarrowDivisionEqualsTheFullOne) {
    u64 v = 7;
    for (int k = 0; k < 100000; ++k) {
        v = v * 6364136223846793005ull + 1442695040888963407ull;
        const u64 d = (v >> (k % 63)) | 1;
        const u64 q = v * 2862933555777941757ull;  // any quotient below 2^64, with any remainder below d
        const u128 n = static_cast<u128>(q) * d + (v % d);
        ASSERT_EQ(divNarrow(n, d), q) << k;
        ASSERT_EQ(divNarrow(n, d), static_cast<u64>(n / d)) << k;
    }
}

TEST(SolverFixedPoint, ShiftedProductsRoundTowardZeroLikeThe128BitOnes) {
    auto wide = [](i64 a, i64 b, int n) {
        const i128 p = static_cast<i128>(a) * b;
        return static_cast<i64>(p >= 0 ? p >> n : -((-p) >> n));
    };
    const i64 edges[] = {0, 1, -1, 3, -3, kUnit, -kUnit, INT64_MAX, INT64_MIN, INT64_MIN + 1, i64{1} << 40};
    for (i64 a : edges) {
        for (i64 b : edges) {
            for (int n : {1, 12, 30, 32, 62})
                ASSERT_EQ(mulShr(a, b, n), wide(a, b, n)) << a << " * " << b << " >> " << n;
        }
    }
    EXPECT_EQ(mulShr(-3, 1, 1), -1);  // -1.5 toward zero
    EXPECT_EQ(mulShr(3, 1, 1), 1);
    u64 v = 11;
    for (int k = 0; k < 100000; ++k) {
        v = v * 6364136223846793005ull + 1442695040888963407ull;
        const i64 a = static_cast<i64>(v) >> (k % 40);
        const i64 b = static_cast<i64>(v * 2862933555777941757ull) >> (k % 33);
        const int n = 1 + k % 62;
        ASSERT_EQ(mulShr(a, b, n), wide(a, b, n)) << a << " * " << b << " >> " << n;
    }
}

TEST(SolverFixedPoint, UnitVectorsKeepDirectionAndNeverGrowAVelocity) {
    // Vectors at the internal scale (a few units to a few thousand units per second).
    const i64 cases[][2] = {{3, 4}, {-3, 4}, {1, 0}, {0, -1}, {1, 1}, {-7, -7}, {12345, -6789}, {1500, 1}};
    for (const auto& c : cases) {
        const i64 x = c[0] * kPos, y = c[1] * kPos;
        const i64 len = static_cast<i64>(isqrt(static_cast<u128>(static_cast<i128>(x) * x + static_cast<i128>(y) * y)));
        i64 ux = 0, uy = 0;
        unitVector(x, y, len, ux, uy);
        EXPECT_NEAR(static_cast<double>(ux) / kUnit, c[0] / std::hypot(c[0], c[1]), 1e-5);
        EXPECT_NEAR(static_cast<double>(uy) / kUnit, c[1] / std::hypot(c[0], c[1]), 1e-5);
        // Rebuilding the components from the rounded length and direction never makes them larger.
        EXPECT_LE(std::abs(shrTowardZero(static_cast<i128>(len) * ux, kUnitShift)), std::abs(x));
        EXPECT_LE(std::abs(shrTowardZero(static_cast<i128>(len) * uy, kUnitShift)), std::abs(y));
    }
}

TEST(SolverFixedPoint, SineTableCoversEveryWholeDegree) {
    for (i64 d = -720; d <= 720; ++d) {
        const double want = std::sin(static_cast<double>(d) * M_PI / 180.0) * kUnit;
        EXPECT_NEAR(static_cast<double>(sinDeg(d)), want, 1.0) << d;
        EXPECT_NEAR(static_cast<double>(cosDeg(d)), std::cos(static_cast<double>(d) * M_PI / 180.0) * kUnit, 1.0) << d;
    }
    // Quarter turns are exact.
    i64 x = 100 * kPos, y = 0;
    rotateDeg(x, y, 90);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 100 * kPos);
}

TEST(SolverFixedPoint, BoundaryConversionsRoundTowardNegativeInfinityAndClamp) {
    EXPECT_EQ(toBoundary(toInternal(-12345)), -12345);
    EXPECT_EQ(toBoundary(-1), -1);  // a sixteenth of a boundary step below zero is the step below
    EXPECT_EQ(toBoundary(15), 0);
    EXPECT_EQ(snapToGrid(-1), -16);
    EXPECT_EQ(toInternal(INT32_MAX, 1024), 1024 * kOne * kBoundaryToInternal);
    EXPECT_EQ(toInternal(INT32_MIN, 1024), -1024 * kOne * kBoundaryToInternal);
    EXPECT_EQ(shrTowardZero(i64{-5}, 1), -2);
    EXPECT_EQ(shrTowardZero(i64{5}, 1), 2);
}
