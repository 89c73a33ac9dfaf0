// Texture binding: one NanoVG image per picture and drawing context, kept up to date by
// listening to the picture's unlocks, so code that changes pixels never uploads textures.
#include <cstdlib>

#include "image/image.h"
#include "ui/draw.h"

#include "nanovg.h"

namespace {

// One per pair of picture and NanoVG context; lives until the picture is freed.
struct image_tex_s {
  image_s* image;  // not a counted reference: the binding dies with the picture
  NVGcontext* vg;
  int handle;
};

void image_tex_event(void* user, uint32_t event, void* data) {
  image_tex_s* tex = static_cast<image_tex_s*>(user);
  if (event == IMAGE_EVENT_UNLK) {
    if (*static_cast<unsigned char*>(data) != 1) return;
    // The nested unlock reports no change, which every listener ignores: no recursion.
    uint32_t* pixels = image_lock(tex->image);
    nvgUpdateImage(tex->vg, tex->handle, reinterpret_cast<const unsigned char*>(pixels));
    image_unlock(tex->image, false);
  } else if (event == IMAGE_EVENT_FREE) {
    // The NanoVG image stays: the context may already be gone, and deleting the context
    // deletes its textures.
    free(tex);
  }
}

}  // namespace

int image_nvg(image_s* image, NVGcontext* vg) {
  if (image_tex_s* found = static_cast<image_tex_s*>(image_listener(image, vg)))
    return found->handle;

  image_tex_s* tex = static_cast<image_tex_s*>(calloc(1, sizeof(image_tex_s)));
  tex->image = image;
  tex->vg = vg;
  // Registered before the upload below, whose own lock and unlock it then hears (and ignores).
  image_listen(image, vg, image_tex_event, tex);

  int flags = 0;
  if (image_flags(image) & IMAGE_FLAG_REPEAT) flags = NVG_IMAGE_REPEATX | NVG_IMAGE_REPEATY;
  if (image_flags(image) & IMAGE_FLAG_MIPMAPS) flags |= NVG_IMAGE_GENERATE_MIPMAPS;

  // Colour words lie in memory as B, G, R, A: upload them as BGRA so red shows as red.
  uint32_t* pixels = image_lock(image);
  tex->handle = nvgCreateImageRaw(vg, static_cast<int>(image_width(image)),
                                  static_cast<int>(image_height(image)), flags, NVG_TEXTURE_BGRA,
                                  reinterpret_cast<const unsigned char*>(pixels));
  image_unlock(image, false);
  return tex->handle;
}
