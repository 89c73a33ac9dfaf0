// A build without the image libraries writes no WebP: the animation goes to PNG files.
#include "formats/anim_internal.h"

struct anim_webp_s {};

anim_webp_s* anim_webp_create(uint32_t, uint32_t, std::string* why) {
  *why =
      "this build of vornix writes no WebP (it was built without the image libraries); write "
      "the frames as PNG files instead, named like frames/%04d.png";
  return nullptr;
}

bool anim_webp_add(anim_webp_s*, const image_s*, int64_t, std::string*) { return false; }

bool anim_webp_assemble(anim_webp_s*, int64_t, const uint8_t**, size_t*, std::string*) {
  return false;
}

void anim_webp_destroy(anim_webp_s*) {}
