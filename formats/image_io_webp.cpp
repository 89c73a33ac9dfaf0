// WebP through libwebp: lossy and lossless files, with or without alpha, decoded to BGRA;
// the orientation and the profile from the container's EXIF and ICCP chunks; animations
// refused. Writing: lossless, every sample kept (also under transparent pixels), the profile
// in an ICCP chunk.
#include <cstring>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "image/image.h"

#include "formats/image_io_internal.h"

namespace {

// The container's metadata; false when the container cannot be read whole.
bool read_chunks(const uint8_t* bytes, size_t size, image_read_s* read) {
  // Parses the container without copying it. WebPDemux gives null for a file that ends early, so a
  // truncated file yields neither orientation nor profile.
  WebPData data = {bytes, size};
  WebPDemuxer* demux = WebPDemux(&data);
  if (!demux) return false;
  WebPChunkIterator chunk;
  // Chunk numbers start at 1, so this asks for the first EXIF chunk; without one the orientation
  // stays as it was.
  if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
    read->meta.orientation = image_exif_orientation(chunk.chunk.bytes, chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
    // A profile over the limit is skipped and the picture is still read, only without it.
    if (chunk.chunk.size <= IMAGE_MAX_ICC_BYTES)
      read->meta.icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  WebPDemuxDelete(demux);
  return true;
}

// Owns what libwebp allocates during one encoding, so every early return frees it. The members
// start zeroed, which lets the destructor run before anything has been filled.
struct webp_output_s {
  WebPMemoryWriter writer{};
  WebPPicture picture{};
  WebPData assembled = {nullptr, 0};
  ~webp_output_s() {
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    WebPDataClear(&assembled);
  }
};

}  // namespace

bool image_webp_read(const uint8_t* bytes, size_t size, image_read_s* read) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes, size, &features) != VP8_STATUS_OK)
    return image_read_fail(read, IMAGE_IO_DAMAGED);
  // The result is held back until the size and the animation flag are dealt with: a truncated
  // animation is reported as an animation, not as cut short.
  bool whole = read_chunks(bytes, size, read);
  if (!image_read_size(read, uint64_t(features.width), uint64_t(features.height))) return false;
  if (features.has_animation)
    return image_read_fail(read, IMAGE_IO_UNSUPPORTED, IMAGE_KIND_ANIMATION);
  if (!whole) return image_read_fail(read, IMAGE_IO_CUT_SHORT);
  // A header-only read ends here with true, before any pixels are allocated; a failed allocation
  // returns false.
  if (read->header_only || !image_read_alloc(read)) return read->header_only;

  uint32_t w = image_width(read->image), h = image_height(read->image);
  auto* out = reinterpret_cast<uint8_t*>(image_lock(read->image));
  // Rows are packed with no padding: a 3 × 2 picture has a stride of 12 bytes and a buffer of 24.
  bool ok = WebPDecodeBGRAInto(bytes, size, out, size_t(w) * h * 4, int(w * 4)) != nullptr;
  image_unlock(read->image, true);
  return ok || image_read_fail(read, IMAGE_IO_CUT_SHORT);
}

bool image_webp_encode(const image_s* image, const std::vector<uint8_t>* icc,
                       std::vector<uint8_t>* out, image_io_status_s* status) {
  uint32_t w = image_width(image), h = image_height(image);
  webp_output_s o;
  WebPMemoryWriterInit(&o.writer);
  WebPConfig config;
  if (!WebPPictureInit(&o.picture) || !WebPConfigInit(&config)) {
    *status = {IMAGE_IO_ENCODE_FAILED, 0, w, h};
    return false;
  }
  config.lossless = 1;
  // Without exact, the encoder may change the colours under fully transparent pixels to compress
  // better.
  config.exact = 1;
  // The import below reads use_argb and both sides, so they must be set before it.
  o.picture.use_argb = 1;
  o.picture.width = int(w);
  o.picture.height = int(h);
  o.picture.writer = WebPMemoryWrite;
  o.picture.custom_ptr = &o.writer;
  // Read without locking: writing a file is not a change the listeners need to hear of.
  const auto* bgra = reinterpret_cast<const uint8_t*>(image->pixels);
  if (!WebPPictureImportBGRA(&o.picture, bgra, int(w * 4))) {
    *status = {IMAGE_IO_ENCODER_MEMORY, 0, w, h};
    return false;
  }
  if (!WebPEncode(&config, &o.picture)) {
    *status = {o.picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ? IMAGE_IO_ENCODER_MEMORY
                                                                   : IMAGE_IO_ENCODE_FAILED,
               0, w, h};
    return false;
  }
  // Only a view: the bytes still belong to the writer.
  WebPData encoded = {o.writer.mem, o.writer.size};
  if (icc && !icc->empty()) {
    // The 0 means no copy, so the writer's bytes and the profile must outlive the mux.
    WebPMux* mux = WebPMuxCreate(&encoded, 0);
    WebPData profile = {icc->data(), icc->size()};
    bool ok = mux && WebPMuxSetChunk(mux, "ICCP", &profile, 0) == WEBP_MUX_OK &&
              WebPMuxAssemble(mux, &o.assembled) == WEBP_MUX_OK;
    WebPMuxDelete(mux);
    if (!ok) {
      *status = {IMAGE_IO_ENCODE_FAILED, 0, w, h};
      return false;
    }
    // The assembled file has its own memory, so it survives the mux and is freed with o, after the
    // copy into out.
    encoded = o.assembled;
  }
  out->assign(encoded.bytes, encoded.bytes + encoded.size);
  return true;
}
