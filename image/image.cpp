// The picture container: reference counting, the lock/unlock protocol and its listeners.
#include "image/image.h"

#include <cstdlib>
#include <cstring>

#include "base/plane_memory.h"

image_s* image_new(uint32_t width, uint32_t height) {
  // The product is formed in 64 bits: a 32-bit product would wrap and a huge size would
  // get a small block that every later pass overruns.
  uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (count > 0xFFFFFFFFull) {
    return nullptr;
  }
  image_s* image = static_cast<image_s*>(std::calloc(1, sizeof(image_s)));
  if (!image) {
    return nullptr;
  }
  // At least one word, so an empty picture still has a pixel pointer that lock can return.
  const size_t bytes = (count ? static_cast<size_t>(count) : 1) * sizeof(uint32_t);
  image->pixels = static_cast<uint32_t*>(plane_memory_alloc(bytes));
  if (image->pixels) std::memset(image->pixels, 0, bytes);
  if (!image->pixels) {
    std::free(image);
    return nullptr;
  }
  image->tag = IMAGE_TAG;
  image->refs = 1;
  image->width = width;
  image->height = height;
  return image;
}

image_s* image_new_copy(uint32_t width, uint32_t height, const uint32_t* source) {
  image_s* image = image_new(width, height);
  if (image && source) {
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::memcpy(image->pixels, source, count * sizeof(uint32_t));
  }
  return image;
}

image_s* image_clone(const image_s* image) {
  if (!image) {
    return nullptr;
  }
  return image_new_copy(image->width, image->height, image->pixels);
}

image_s* image_retain(image_s* image) {
  if (image) {
    ++image->refs;
  }
  return image;
}

// Listeners may add listeners from inside a callback, so the array is re-read every step.
static void image_notify(image_s* image, uint32_t event, void* data) {
  for (uint32_t i = 0; i < image->listener_count; ++i) {
    image_listener_s entry = image->listeners[i];
    entry.callback(entry.user, event, data);
  }
}

void image_release(image_s* image) {
  if (!image) {
    return;
  }
  if (image->refs-- != 1) {
    return;
  }
  image_notify(image, IMAGE_EVENT_FREE, image);
  std::free(image->listeners);
  plane_memory_free(image->pixels);
  std::free(image);
}

uint32_t image_width(const image_s* image) { return image->width; }

uint32_t image_height(const image_s* image) { return image->height; }

uint32_t image_flags(const image_s* image) { return image->flags; }

uint32_t* image_lock(image_s* image) {
  // Listeners hear the lock before the bit is set; the lock is a notice, not a mutex, and
  // is not counted.
  image_notify(image, IMAGE_EVENT_LOCK, image);
  image->flags |= IMAGE_FLAG_LOCKED;
  return image->pixels;
}

void image_unlock(image_s* image, bool modified) {
  image->flags &= ~IMAGE_FLAG_LOCKED;
  if (modified) {
    ++image->version;
  }
  unsigned char changed = modified ? 1 : 0;
  image_notify(image, IMAGE_EVENT_UNLK, &changed);
}

bool image_listen(image_s* image, void* key, image_listener_fn callback, void* user) {
  if (image->listener_count == image->listener_capacity) {
    uint32_t capacity = image->listener_capacity ? image->listener_capacity * 2 : 4;
    void* grown = std::realloc(image->listeners, sizeof(image_listener_s) * capacity);
    if (!grown) {
      return false;
    }
    image->listeners = static_cast<image_listener_s*>(grown);
    image->listener_capacity = capacity;
  }
  image->listeners[image->listener_count++] = image_listener_s{key, user, callback};
  return true;
}

void* image_listener(const image_s* image, const void* key) {
  for (uint32_t i = 0; i < image->listener_count; ++i) {
    if (image->listeners[i].key == key) {
      return image->listeners[i].user;
    }
  }
  return nullptr;
}
