// The animated WebP through libwebp's animation encoder. Lossless, exact (the colour under
// transparent pixels kept too): every frame reads back as it was grown. On a 1024-pixel growth
// near-lossless coding saved 2 % and changes pixels; lossy coding saved a third but gives
// back other pixels than the pattern's, whose stripes are what the animation shows.
#include <climits>
#include <new>

#include <webp/encode.h>
#include <webp/mux.h>

#include "image/image.h"

#include "formats/anim_internal.h"

struct anim_webp_s {
  WebPAnimEncoder* encoder = nullptr;
  WebPData file = {nullptr, 0};  // once assembled
  WebPConfig config{};
  uint32_t width = 0, height = 0;
};

namespace {

bool fail(std::string* why, const char* what) {
  *why = what;
  return false;
}

}  // namespace

anim_webp_s* anim_webp_create(uint32_t width, uint32_t height, std::string* why) {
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

bool anim_webp_assemble(anim_webp_s* webp, int64_t end_ms, const uint8_t** bytes, size_t* size,
                        std::string* why) {
  if (end_ms > INT_MAX) return fail(why, "the animation is longer than a WebP can time");
  bool ok = WebPAnimEncoderAdd(webp->encoder, nullptr, int(end_ms), nullptr) &&
            WebPAnimEncoderAssemble(webp->encoder, &webp->file);
  // The frames are in the file now (or lost with it): the encoder's memory is not held while
  // the file is written.
  WebPAnimEncoderDelete(webp->encoder);
  webp->encoder = nullptr;
  if (!ok) return fail(why, "the WebP encoder could not assemble the animation");
  *bytes = webp->file.bytes;
  *size = webp->file.size;
  return true;
}

void anim_webp_destroy(anim_webp_s* webp) {
  if (!webp) return;
  WebPAnimEncoderDelete(webp->encoder);
  WebPDataClear(&webp->file);
  delete webp;
}
