// The colour pass in integers over tables of 256 entries, so that every system gives the same
// bytes: the float work is a few hundred operations per run, each one rounded once.
#include "render/render_colour.h"

#include <algorithm>

#include "image/image.h"

namespace {

// A byte from a float 0 … 255, rounded half up.
uint32_t byte_of(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 255.0f) return 255;
  return static_cast<uint32_t>(value + 0.5f);
}

uint32_t channel(uint32_t word, int shift) { return word >> shift & 0xFFu; }

// a to b by f (0 … 1) in each of the four channels.
uint32_t mix_words(uint32_t a, uint32_t b, float f) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = float(channel(a, shift)), cb = float(channel(b, shift));
    out |= byte_of(ca + (cb - ca) * f) << shift;
  }
  return out;
}

// The colour each tone takes: two colours are the gradient of their two stops at 0 and 1.
void colour_table(const settings_s& s, uint32_t table[256]) {
  settings_stop_s two[2] = {{0.0f, s.dark}, {1.0f, s.light}};
  const bool gradient = s.colors == SETTINGS_COLORS_GRADIENT;
  const settings_stop_s* stops = gradient ? s.gradient : two;
  const int count = gradient ? s.gradient_count : 2;
  for (int k = 0; k < 256; ++k) {
    const float t = float(k) / 255.0f;
    if (t <= stops[0].position) {
      table[k] = stops[0].color;
      continue;
    }
    if (t >= stops[count - 1].position) {
      table[k] = stops[count - 1].color;
      continue;
    }
    int i = count - 2;
    while (stops[i].position > t) --i;  // stops[i] ≤ t < stops[i + 1]: a span of some width
    const float f = (t - stops[i].position) / (stops[i + 1].position - stops[i].position);
    table[k] = mix_words(stops[i].color, stops[i + 1].color, f);
  }
}

// The photo's own colour made darker where the tone is low and lighter where it is high: each
// channel runs from 2/5 of itself at tone 0 to half-way to white at tone 255. Neither end
// reaches black or white, so the stripes keep the photo's hue on both sides, and the middle
// tone is near the photo itself.
uint32_t picture_colour(uint32_t photo, uint32_t tone) {
  uint32_t out = photo & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t c = channel(photo, shift);
    const uint32_t dark = (2 * c + 2) / 5, light = c + (255 - c + 1) / 2;
    out |= (dark + ((light - dark) * tone + 127) / 255) << shift;
  }
  return out;
}

// weight 0 … 256 of b over a, in each channel.
uint32_t blend_words(uint32_t a, uint32_t b, uint32_t weight) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= ((channel(a, shift) * (256 - weight) + channel(b, shift) * weight + 128) >> 8) << shift;
  return out;
}

}  // namespace

bool render_colour_is_identity(const settings_s& s) {
  const settings_s d = settings_defaults();
  return s.threshold == d.threshold && s.softness == d.softness && s.invert == d.invert &&
         s.colors == SETTINGS_COLORS_TWO && s.dark == d.dark && s.light == d.light &&
         !s.transparent_background && s.opacity == d.opacity;
}

void render_colour_tones(const settings_s& s, uint8_t tones[256]) {
  const float threshold = s.threshold / 100.0f, softness = s.softness / 100.0f;
  for (int g = 0; g < 256; ++g) {
    const float x = float(g) / 255.0f;
    // A ramp of the softness' width centred on the threshold; no width is a hard edge.
    float t = softness > 0.0f ? (x - threshold) / softness + 0.5f
                              : (x > threshold   ? 1.0f
                                 : x < threshold ? 0.0f
                                                 : 0.5f);
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    if (s.invert) t = 1.0f - t;
    tones[g] = static_cast<uint8_t>(byte_of(t * 255.0f));
  }
}

image_s* render_colour(image_s* pattern, image_s* picture, const settings_s& s) {
  if (!pattern || !picture) return nullptr;
  if (render_colour_is_identity(s)) return image_retain(pattern);
  if (image_width(picture) != image_width(pattern) ||
      image_height(picture) != image_height(pattern))
    return nullptr;
  image_s* out = image_new(image_width(pattern), image_height(pattern));
  if (out && !render_colour_into(pattern, picture, s, out)) {
    image_release(out);
    return nullptr;
  }
  return out;
}

bool render_colour_into(image_s* pattern, image_s* picture, const settings_s& s, image_s* out) {
  if (!pattern || !picture || !out) return false;
  const uint32_t width = image_width(pattern), height = image_height(pattern);
  if (image_width(picture) != width || image_height(picture) != height ||
      image_width(out) != width || image_height(out) != height)
    return false;
  const size_t count = size_t(width) * height;
  if (render_colour_is_identity(s)) {
    const uint32_t* from = image_lock(pattern);
    std::copy(from, from + count, image_lock(out));
    image_unlock(out, true);
    image_unlock(pattern, false);
    return true;
  }

  uint8_t tones[256];
  render_colour_tones(s, tones);
  uint32_t colours[256];
  colour_table(s, colours);
  const bool own_colours = s.colors == SETTINGS_COLORS_PICTURE;
  // 100 % is the result alone and 0 % the picture alone, exactly.
  const uint32_t weight = s.opacity >= 100.0f ? 256u : byte_of(s.opacity * 2.56f);

  const uint32_t* from = image_lock(pattern);
  const uint32_t* photo = image_lock(picture);
  uint32_t* to = image_lock(out);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t tone = tones[channel(from[i], 16)];
    uint32_t colour = own_colours ? picture_colour(photo[i], tone) : colours[tone];
    if (s.transparent_background) {
      const uint32_t alpha = (channel(colour, 24) * (255 - tone) + 127) / 255;
      colour = (colour & 0x00FFFFFFu) | alpha << 24;
    }
    to[i] = weight >= 256 ? colour : blend_words(photo[i], colour, weight);
  }
  image_unlock(out, true);
  image_unlock(picture, false);
  image_unlock(pattern, false);
  return true;
}

void render_lines_colour(image_s* drawing, const settings_s& s) {
  const settings_s d = settings_defaults();
  if (!drawing || (s.line_color == d.line_color && s.paper_color == d.paper_color)) return;
  uint32_t* pixels = image_lock(drawing);
  const size_t count = size_t(image_width(drawing)) * image_height(drawing);
  for (size_t i = 0; i < count; ++i) {
    if (pixels[i] == 0xFF000000u)
      pixels[i] = s.line_color;
    else if (pixels[i] == 0xFFFFFFFFu)
      pixels[i] = s.paper_color;
  }
  image_unlock(drawing, true);
}
