// The animated WebP through libwebp's animation encoder. Lossless: a pattern's frames are
// grey or a few colours, which lossless WebP stores as a small palette and compresses better
// than a lossy or near-lossless coding would, and every frame reads back as it was grown
// (exact: also the colour under transparent pixels).
#include <climits>
#include <new>

#include <webp/encode.h>
#include <webp/mux.h>

#include "image/image.h"

#include "formats/anim_internal.h"

struct anim_webp_s {
  WebPAnimEncoder* encoder = nullptr;
  WebPConfig config{};
  uint32_t width = 0, height = 0;
};

namespace {

bool fail(std::string* why, const char* what) {
  *why = what;
  return false;
}

}  // namespace

anim_webp_s* anim_webp_create(uint32_t width, uint32_t height, int frame_ms, std::string* why) {
  (void)frame_ms;  // each frame's time is given by its start
  WebPAnimEncoderOptions options;
  auto* webp = new (std::nothrow) anim_webp_s;
  if (!webp || !WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&webp->config)) {
    delete webp;
    *why = "the WebP encoder could not be started";
    return nullptr;
  }
  options.anim_params.loop_count = 0;  // a growth shown over and over, as viewers expect
  webp->config.lossless = 1;
  webp->config.exact = 1;
  webp->width = width;
  webp->height = height;
  webp->encoder = WebPAnimEncoderNew(int(width), int(height), &options);
  if (!webp->encoder) {
    delete webp;
    *why = "not enough memory for the WebP encoder";
    return nullptr;
  }
  return webp;
}

bool anim_webp_add(anim_webp_s* webp, const image_s* frame, int64_t start_ms, std::string* why) {
  if (start_ms > INT_MAX) return fail(why, "the animation is longer than a WebP can time");
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return fail(why, "the WebP encoder could not be started");
  picture.use_argb = 1;
  picture.width = int(webp->width);
  picture.height = int(webp->height);
  // The words are B, G, R, A bytes in memory. Read without locking: writing a file is not a
  // change the listeners need to hear of.
  const auto* bgra = reinterpret_cast<const uint8_t*>(frame->pixels);
  bool imported = WebPPictureImportBGRA(&picture, bgra, int(webp->width * 4));
  bool ok = imported && WebPAnimEncoderAdd(webp->encoder, &picture, int(start_ms), &webp->config);
  bool memory = !imported || picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY;
  WebPPictureFree(&picture);
  if (ok) return true;
  if (memory) return fail(why, "not enough memory to encode the frame");
  *why = std::string("the WebP encoder refused the frame (") +
         WebPAnimEncoderGetError(webp->encoder) + ")";
  return false;
}

bool anim_webp_assemble(anim_webp_s* webp, int64_t end_ms, std::vector<uint8_t>* file,
                        std::string* why) {
  if (end_ms > INT_MAX) return fail(why, "the animation is longer than a WebP can time");
  WebPData data;
  WebPDataInit(&data);
  bool ok = WebPAnimEncoderAdd(webp->encoder, nullptr, int(end_ms), nullptr) &&
            WebPAnimEncoderAssemble(webp->encoder, &data);
  if (ok) {
    try {
      file->assign(data.bytes, data.bytes + data.size);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  WebPDataClear(&data);
  return ok || fail(why, "the WebP encoder could not assemble the animation");
}

void anim_webp_destroy(anim_webp_s* webp) {
  if (!webp) return;
  WebPAnimEncoderDelete(webp->encoder);
  delete webp;
}
