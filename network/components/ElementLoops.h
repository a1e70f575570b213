#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The per-element loops of the components' hot paths. The arrays a loop reads and writes never
// overlap (rings, weights and gradient sums are separate buffers), which the restrict pointers
// tell the compiler so that it can vectorise; every element is computed with exactly the
// operations and rounding order of the plain loop, so results are bit for bit those of it.
namespace network {

// dst[i] += src[i] * x.
inline void AddScaled(float* __restrict dst, const float* __restrict src, float x, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] += src[i] * x;
}

// dst[i] += x * src[i].
inline void AddScaledBy(float* __restrict dst, float x, const float* __restrict src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] += x * src[i];
}

// dst[i] += src[i].
inline void AddTo(float* __restrict dst, const float* __restrict src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] += src[i];
}

// Four floats in one register; arithmetic on it is element by element, in single precision.
using Float4 = float __attribute__((vector_size(16)));

inline Float4 Load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

// r[j] += sum over i of w[j * stride + i] x[i], summed from i = 0 up as a plain loop does. Four
// rows run side by side in the lanes of one register: a tile of four rows by four columns is
// transposed so that each column's weights of the four rows are added in one step, column after
// column, which keeps every row's order of additions.
inline void AddMatrixProduct(float* __restrict r, const float* __restrict w, const float* __restrict x, int rows,
                             int columns, int stride)
{
    int j = 0;
    for (; j + 4 <= rows; j += 4) {
        const float* w0 = w + static_cast<std::ptrdiff_t>(j) * stride;
        const float* w1 = w0 + stride;
        const float* w2 = w1 + stride;
        const float* w3 = w2 + stride;
        Float4 a = Load4(r + j);
        int i = 0;
        for (; i + 4 <= columns; i += 4) {
            const Float4 c0 = Load4(w0 + i);
            const Float4 c1 = Load4(w1 + i);
            const Float4 c2 = Load4(w2 + i);
            const Float4 c3 = Load4(w3 + i);
            const Float4 low01 = __builtin_shufflevector(c0, c1, 0, 4, 1, 5);
            const Float4 low23 = __builtin_shufflevector(c2, c3, 0, 4, 1, 5);
            const Float4 high01 = __builtin_shufflevector(c0, c1, 2, 6, 3, 7);
            const Float4 high23 = __builtin_shufflevector(c2, c3, 2, 6, 3, 7);
            a += __builtin_shufflevector(low01, low23, 0, 1, 4, 5) * x[i];
            a += __builtin_shufflevector(low01, low23, 2, 3, 6, 7) * x[i + 1];
            a += __builtin_shufflevector(high01, high23, 0, 1, 4, 5) * x[i + 2];
            a += __builtin_shufflevector(high01, high23, 2, 3, 6, 7) * x[i + 3];
        }
        for (; i < columns; ++i)
            a += Float4{w0[i], w1[i], w2[i], w3[i]} * x[i];
        Store4(r + j, a);
    }
    for (; j < rows; ++j) {
        const float* row = w + static_cast<std::ptrdiff_t>(j) * stride;
        float a = r[j];
        for (int i = 0; i < columns; ++i)
            a += row[i] * x[i];
        r[j] = a;
    }
}

// The backward step of a full weight matrix in one pass over it: r[i] += sum over j of
// w[j * columns + i] x[j], summed from j = 0 up as a plain loop over the rows does, and
// g[j * columns + i] += x[j] y[i]. Four columns at a time keep their sums in a register across all
// rows; each row's gradients are updated in the same visit.
inline void AddBackwardProducts(float* __restrict r, float* __restrict g, const float* __restrict w,
                                const float* __restrict x, const float* __restrict y, int rows, int columns)
{
    int i = 0;
    for (; i + 4 <= columns; i += 4) {
        Float4 a = Load4(r + i);
        const Float4 yi = Load4(y + i);
        for (int j = 0; j < rows; ++j) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j) * columns + i;
            const float xj = x[j];
            a += Load4(w + at) * xj;
            Store4(g + at, Load4(g + at) + xj * yi);
        }
        Store4(r + i, a);
    }
    for (; i < columns; ++i) {
        float a = r[i];
        const float yi = y[i];
        for (int j = 0; j < rows; ++j) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j) * columns + i;
            a += w[at] * x[j];
            g[at] += x[j] * yi;
        }
        r[i] = a;
    }
}

// p[i] = 0 for i < n. Frames of small networks hold a few values: a call to memset for them costs
// more than the stores.
inline void ClearFrame(float* p, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Store4(p + i, Float4{});
        // An opaque index keeps the compiler from turning the loop back into a call to memset.
        asm("" : "+r"(i));
    }
    for (; i < n; ++i) {
        p[i] = 0.0f;
        asm("" : "+r"(i));
    }
}

// True when some value is an infinity or a NaN (all exponent bits set). Counting keeps the loop
// free of branches.
inline bool AnyNonFinite(const float* __restrict values, int n)
{
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += (std::bit_cast<std::uint32_t>(values[i]) & 0x7f800000u) == 0x7f800000u;
    return count != 0;
}

} // namespace network
