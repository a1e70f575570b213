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

// dst[i] = src[i] * scale[i] + offset[i]: data entering or leaving the network on its scale.
inline void ScaleAndShift(float* __restrict dst, const float* __restrict src, const float* __restrict scale,
                          const float* __restrict offset, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] * scale[i] + offset[i];
}

// dst[i] = src[i].
inline void CopyTo(float* __restrict dst, const float* __restrict src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i];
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

// {x, x, x, x}. Not Float4{} + x, which turns a negative zero positive.
inline Float4 Broadcast4(float x)
{
    return Float4{x, x, x, x};
}

// Two floats at p and two at q in one register: {p[0], p[1], q[0], q[1]}. Two rows of a matrix
// with two columns left over share a register this way.
inline Float4 Load2x2(const float* p, const float* q)
{
    float v[4];
    std::memcpy(v, p, 2 * sizeof(float));
    std::memcpy(v + 2, q, 2 * sizeof(float));
    return Load4(v);
}

inline void Store2x2(float* p, float* q, Float4 v)
{
    float u[4];
    Store4(u, v);
    std::memcpy(p, u, 2 * sizeof(float));
    std::memcpy(q, u + 2, 2 * sizeof(float));
}

// {v[0], v[1], 0, 0} and {v[2], v[3], 0, 0}: the halves of a register that holds two rows of two
// columns, to be added to sums kept in the low lanes.
inline Float4 LowPair(Float4 v)
{
    return __builtin_shufflevector(v, Float4{}, 0, 1, 4, 5);
}

inline Float4 HighPair(Float4 v)
{
    return __builtin_shufflevector(v, Float4{}, 2, 3, 4, 5);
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
    if (j + 2 <= rows) {
        // Two rows left over share the low lanes of one register: the pair of products of each
        // column joins the pair of sums in one step, column after column.
        const float* w0 = w + static_cast<std::ptrdiff_t>(j) * stride;
        const float* w1 = w0 + stride;
        Float4 a{r[j], r[j + 1], 0.0f, 0.0f};
        int i = 0;
        for (; i + 4 <= columns; i += 4) {
            const Float4 c0 = Load4(w0 + i);
            const Float4 c1 = Load4(w1 + i);
            const Float4 xi = Load4(x + i);
            const Float4 low =
                __builtin_shufflevector(c0, c1, 0, 4, 1, 5) * __builtin_shufflevector(xi, xi, 0, 0, 1, 1);
            const Float4 high =
                __builtin_shufflevector(c0, c1, 2, 6, 3, 7) * __builtin_shufflevector(xi, xi, 2, 2, 3, 3);
            a += LowPair(low);
            a += HighPair(low);
            a += LowPair(high);
            a += HighPair(high);
        }
        for (; i < columns; ++i)
            a += Float4{w0[i], w1[i], 0.0f, 0.0f} * x[i];
        r[j] = a[0];
        r[j + 1] = a[1];
        j += 2;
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
    if (i + 2 <= columns) {
        // Two columns left over go two rows at a time, lanes holding columns i and i + 1 of row j,
        // then of row j + 1.
        Float4 a{r[i], r[i + 1], 0.0f, 0.0f};
        const Float4 yi{y[i], y[i + 1], y[i], y[i + 1]};
        int j = 0;
        for (; j + 2 <= rows; j += 2) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j) * columns + i;
            const std::ptrdiff_t next = at + columns;
            const Float4 xj{x[j], x[j], x[j + 1], x[j + 1]};
            const Float4 product = Load2x2(w + at, w + next) * xj;
            a += LowPair(product);
            a += HighPair(product);
            Store2x2(g + at, g + next, Load2x2(g + at, g + next) + xj * yi);
        }
        float a0 = a[0];
        float a1 = a[1];
        if (j < rows) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j) * columns + i;
            a0 += w[at] * x[j];
            g[at] += x[j] * y[i];
            a1 += w[at + 1] * x[j];
            g[at + 1] += x[j] * y[i + 1];
        }
        r[i] = a0;
        r[i + 1] = a1;
        i += 2;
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
