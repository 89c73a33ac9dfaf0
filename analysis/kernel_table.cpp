// The analysis's kernel tables, one per vector level, and the glue that lets every vector
// entry finish its job on the scalar code when its buffers cannot be had.
#include "analysis/kernel_table.h"

#include <cstdlib>

#include "analysis/blur.h"
#include "analysis/kernel_scalar.h"
#include "analysis/kernel_simd.h"

// Binds each vector level to a constant table of kernel pointers, which the two lookup functions
// at the end hand out by level. On x86-64, small templates take a vector kernel as a compile-time
// argument and give it the signature of the table's field, adding the scalar fallback or tail. The
// tables hold no changing state; what a caller must prepare beforehand is told by the flags beside
// the pointers.
static constexpr kernel_table_s kernel_table_scalar = {.tanh_array = fmath_tanh_array_scalar,
                                                       .gradient = orient_gradient_scalar,
                                                       .gradient_luma = false,
                                                       .eigen = orient_eigen_scalar,
                                                       .blur = blur_binomial,
                                                       .etf_tile = etf_tile_scalar,
                                                       .etf_block = etf_block_in_tiles,
                                                       .etf_in_blocks = false,
                                                       .lines_span = lines_span_scalar,
                                                       .lines_interleaved = false};

#if defined(__x86_64__)

// The vector gradients read a luminance plane converted once (the scalar gradient converts
// every neighbour again, to the same value).
template <bool (*kernel)(orient_s*, const float*, int, int)>
static void gradient_vector(orient_s* o, const uint32_t* pixels, const float* luma, int y0,
                            int y1) {
  // A null luma goes straight to the scalar code, which needs only pixels. A kernel that returns
  // false has written nothing, so the same rows are simply done in full.
  if (!luma || !kernel(o, luma, y0, y1)) orient_gradient_scalar(o, pixels, luma, y0, y1);
}

// The vector kernels do the whole vectors; the scalar loop the rest.
template <size_t (*kernel)(orient_s*, size_t, size_t)>
static void eigen_vector(orient_s* o, size_t first, size_t end) {
  // The kernel's return value is the first pixel it left: if it stops at 8 of the pixels 0 to 9,
  // the scalar loop does 8 and 9. If it reaches end, the scalar range is empty.
  orient_eigen_scalar(o, kernel(o, first, end), end);
}

template <bool (*kernel)(int, int, float*, int)>
static void blur_vector(int w, int h, float* plane, int r) {
  // The blur works in place, so the fallback relies on a failed kernel leaving the plane
  // untouched; otherwise some pixels would be blurred twice.
  if (!kernel(w, h, plane, r)) blur_binomial(w, h, plane, r);
}

template <bool (*kernel)(const etf_job_s*, int, int, int, int)>
static void etf_tile_vector(const etf_job_s* job, int x0, int y0, int tw, int th) {
  if (!kernel(job, x0, y0, tw, th)) etf_tile_scalar(job, x0, y0, tw, th);
}

template <bool (*kernel)(const etf_job_s*, int, int, int, int)>
static void etf_block_vector(const etf_job_s* job, int x0, int y0, int bw, int bh) {
  // The fallback runs the job's own tile kernel, so a block that finds no memory may still be done
  // by vector tiles.
  if (!kernel(job, x0, y0, bw, bh)) etf_block_in_tiles(job, x0, y0, bw, bh);
}

// The tanh and line entries need no wrapper, as their kernels return void and report no failure.
// With lines_interleaved false, lines_interleave would return early and the drawing would stay on
// lines_span_scalar.
static constexpr kernel_table_s kernel_table_sse41 = {
    .tanh_array = fmath_tanh_array_sse41,
    .gradient = gradient_vector<orient_gradient_sse41>,
    .gradient_luma = true,
    .eigen = eigen_vector<orient_eigen_sse41>,
    .blur = blur_vector<blur_binomial_sse41>,
    .etf_tile = etf_tile_vector<etf_tile_sse41>,
    .etf_block = etf_block_vector<etf_block_sse41>,
    .etf_in_blocks = true,
    .lines_span = lines_span_sse41,
    .lines_interleaved = true};

static constexpr kernel_table_s kernel_table_avx2 = {
    .tanh_array = fmath_tanh_array_avx2,
    .gradient = gradient_vector<orient_gradient_avx2>,
    .gradient_luma = true,
    .eigen = eigen_vector<orient_eigen_avx2>,
    .blur = blur_vector<blur_binomial_avx2>,
    .etf_tile = etf_tile_vector<etf_tile_avx2>,
    .etf_block = etf_block_vector<etf_block_avx2>,
    .etf_in_blocks = true,
    .lines_span = lines_span_avx2,
    .lines_interleaved = true};

static constexpr kernel_table_s kernel_table_avx512 = {
    .tanh_array = fmath_tanh_array_avx512,
    .gradient = gradient_vector<orient_gradient_avx512>,
    .gradient_luma = true,
    .eigen = eigen_vector<orient_eigen_avx512>,
    .blur = blur_vector<blur_binomial_avx512>,
    .etf_tile = etf_tile_vector<etf_tile_avx512>,
    .etf_block = etf_block_vector<etf_block_avx512>,
    .etf_in_blocks = true,
    .lines_span = lines_span_avx512,
    .lines_interleaved = true};

// Indexed by simd_level.
static constexpr const kernel_table_s* kernel_tables[] = {&kernel_table_scalar, &kernel_table_sse41,
                                                          &kernel_table_avx2, &kernel_table_avx512};

#else

// No vector kernels in this build; simd_best() is scalar.
static constexpr const kernel_table_s* kernel_tables[] = {
    &kernel_table_scalar, &kernel_table_scalar, &kernel_table_scalar, &kernel_table_scalar};

#endif

const kernel_table_s* kernel_table_of(simd_level level) {
  // Checked before indexing; the order of kernel_tables must follow the enum's values from
  // SIMD_SCALAR to SIMD_AVX512.
  if (level < SIMD_SCALAR || level > SIMD_AVX512) return &kernel_table_scalar;
  return kernel_tables[level];
}

// Indexes without a range check, so simd_active() must return one of the levels listed in
// kernel_tables.
const kernel_table_s* kernel_table() { return kernel_tables[simd_active()]; }
