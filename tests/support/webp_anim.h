// An animated WebP as libwebp's decoder shows it, for the tests of the writer and of the
// programs that write one. Only in builds with the image libraries.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <webp/demux.h>

// Each frame's whole canvas (picture words: BGRA bytes) and the time it ends.
struct test_webp_anim_s {
  uint32_t width = 0, height = 0, loop_count = 99, frames = 0;
  std::vector<std::vector<uint32_t>> canvases;
  std::vector<int> end_ms;
};

// Nothing (no frames, 0 × 0) when the file is not an animation libwebp reads.
inline test_webp_anim_s test_webp_anim_decode(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  test_webp_anim_s out;
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_BGRA;  // the picture words' byte order
  WebPData data = {bytes.data(), bytes.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) return out;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  out.width = info.canvas_width;
  out.height = info.canvas_height;
  out.loop_count = info.loop_count;
  out.frames = info.frame_count;
  uint8_t* canvas = nullptr;
  int end = 0;
  while (WebPAnimDecoderGetNext(decoder, &canvas, &end)) {
    const auto* w = reinterpret_cast<const uint32_t*>(canvas);
    out.canvases.emplace_back(w, w + size_t(out.width) * out.height);
    out.end_ms.push_back(end);
  }
  WebPAnimDecoderDelete(decoder);
  return out;
}
