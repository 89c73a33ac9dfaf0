// The working size: the one reduction of a large picture and the one enlargement of its
// result that the pattern, the line drawing's callers and the window session share.
#include "image/image.h"

#include "render/render.h"

image_s* render_reduce(image_s* picture, uint32_t max_side, render_scale_s* scale) {
  *scale = {0, 0, false};
  if (!picture) return nullptr;
  scale->width = image_width(picture);
  scale->height = image_height(picture);
  return image_reduce(image_retain(picture), max_side, &scale->reduced);
}

image_s* render_enlarge(image_s* result, const render_scale_s& scale) {
  if (!result) return nullptr;
  if (!scale.reduced) return image_retain(result);
  return image_resize(result, scale.width, int(scale.height));
}
