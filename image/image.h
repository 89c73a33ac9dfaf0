// image_s: the program's one picture type. Reference-counted 0xAARRGGBB words, row-major,
// top row first, no row padding; pixel access between lock and unlock, listeners told of
// every lock, unlock and free (the display texture is such a listener, see ui/draw.h).
#pragma once
#include <cstdint>

// Four-character event codes, first letter in the most significant byte.
constexpr uint32_t IMAGE_TAG = 0x6772696D;         // 'grim'
constexpr uint32_t IMAGE_EVENT_LOCK = 0x6C6F636B;  // 'lock', data: the image
constexpr uint32_t IMAGE_EVENT_UNLK =
    0x756E6C6B;  // 'unlk', data: pointer to one byte, 1 if modified
constexpr uint32_t IMAGE_EVENT_FREE = 0x66726565;  // 'free', data: the image

constexpr uint32_t IMAGE_FLAG_MIPMAPS = 1;
constexpr uint32_t IMAGE_FLAG_REPEAT = 2;
constexpr uint32_t IMAGE_FLAG_LOCKED = 4;

using image_listener_fn = void (*)(void* user, uint32_t event, void* data);

struct image_listener_s {
  void* key;
  void* user;
  image_listener_fn callback;
};

struct image_s {
  uint32_t tag;
  int32_t refs;
  uint32_t* pixels;
  int32_t version;
  uint32_t width;
  uint32_t height;
  uint32_t flags;
  image_listener_s* listeners;  // growable array
  uint32_t listener_count;
  uint32_t listener_capacity;
};

// ---- Records ---------------------------------------------------------------------------
// A new zero-filled picture with one reference, or null when width × height does not fit
// in 32 bits or the memory cannot be had.
image_s* image_new(uint32_t width, uint32_t height);
// As image_new, then copies width × height words from source.
image_s* image_new_copy(uint32_t width, uint32_t height, const uint32_t* source);
// A copy with its own count, version 0 and no listeners; the source is read without locking.
image_s* image_clone(const image_s* image);
// Adds a reference; null gives null.
image_s* image_retain(image_s* image);
// Drops a reference; at zero tells listeners 'free' and frees everything. Null does nothing.
void image_release(image_s* image);

// ---- Access ----------------------------------------------------------------------------
uint32_t image_width(const image_s* image);
uint32_t image_height(const image_s* image);
uint32_t image_flags(const image_s* image);
// Tells listeners 'lock', sets the locked bit, returns the first pixel word.
uint32_t* image_lock(image_s* image);
// Clears the locked bit, counts a modification, tells listeners 'unlk'.
void image_unlock(image_s* image, bool modified);

// ---- Listeners -------------------------------------------------------------------------
// Appends a listener; duplicates are not checked. False only when memory runs out.
bool image_listen(image_s* image, void* key, image_listener_fn callback, void* user);
// The user pointer of the first listener with this key, or null.
void* image_listener(const image_s* image, const void* key);

// ---- Producers -------------------------------------------------------------------------
// Resamples with stb_image_resize. b == 0: fit the longer side to a (image_fit_size);
// otherwise a × b exactly. Null when the new size is refused by image_new.
image_s* image_resize(image_s* image, uint32_t a, int b);
// The size fitting w × h to a gives: the longer side becomes a, the other is scaled alike and
// rounded, but kept at 1 pixel when that rounds to none (a 1 × 5000 strip fitted to 1024 is
// 1 × 1024). False when a side would not fit 32 bits.
bool image_fit_size(uint32_t w, uint32_t h, uint32_t a, uint32_t* new_w, uint32_t* new_h);
// The working size of a w × h picture under a limit of max_side pixels on either side (0: no
// limit): its own size when it fits, else fitted to max_side. True when that reduces it.
bool image_reduced_size(uint32_t w, uint32_t h, uint32_t max_side, uint32_t* work_w,
                        uint32_t* work_h);
// Takes the picture over and gives it back reduced to image_reduced_size's size, or itself
// when it fits; *reduced says which. Null when memory for the reduced copy cannot be had.
image_s* image_reduce(image_s* picture, uint32_t max_side, bool* reduced);
