// What the animation writer shares with its WebP encoder, which a build without the image
// libraries replaces by one that refuses (anim_webp_none.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct image_s;

// The animation encoder under way: the frames encoded so far and the canvases it compares
// the next frame with.
struct anim_webp_s;

// A lossless encoder for width × height frames. Null with *why set (no memory, or no WebP in
// this build); the writer has checked the size.
anim_webp_s* anim_webp_create(uint32_t width, uint32_t height, std::string* why);
// Encodes the next frame (the writer's size), shown from `start_ms`. False with *why set.
bool anim_webp_add(anim_webp_s* webp, const image_s* frame, int64_t start_ms, std::string* why);
// Ends the last frame at end_ms and assembles the file, whose bytes stay the record's until it
// is destroyed; the encoder and its frames are freed then and there. False with *why set.
bool anim_webp_assemble(anim_webp_s* webp, int64_t end_ms, const uint8_t** bytes, size_t* size,
                        std::string* why);
// Null does nothing.
void anim_webp_destroy(anim_webp_s* webp);
