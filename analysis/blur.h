// Binomial smoothing: the kernel row C(2r, k) and the separable blur with clamped edges.
#pragma once

// 2r + 1 binomial coefficients in float, built by Pascal's rule; caller frees with free().
float* binomial_kernel(int r);
// Blurs a w × h float plane in place: horizontal pass, then vertical; edges clamped.
void blur_binomial(int w, int h, float* plane, int r);
