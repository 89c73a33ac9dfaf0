/*
 * Turns an index into a pointer to one of eight shape floats inside the caller's struct.
 */
#include "sim/rd_params.h"

float* rd_params_field(rd_params_s* p, int index) {
  // The order here fixes what each index means: 3 is ratio, 7 follow_edges.
  float* const fields[RD_PARAMS_FIELDS] = {&p->size_highlights, &p->size_shadows, &p->tone_gamma,
                                           &p->ratio,           &p->balance,      &p->delta,
                                           &p->elongation,      &p->follow_edges};
  return fields[index];
}
