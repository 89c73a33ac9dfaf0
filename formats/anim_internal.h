// What the animation writer shares with its WebP encoder, which a build without the image
// libraries replaces by one that refuses (anim_webp_none.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct image_s;

// The animation encoder under way: the frames encoded so far and the canvases it compares
// the next frame with.
struct anim_webp_s;

// A lossless encoder for width × height frames shown frame_ms each. Null with *why set (no
// memory, or no WebP in this build); the writer has checked the size and the time.
anim_webp_s* anim_webp_create(uint32_t width, uint32_t height, int frame_ms, std::string* why);
// Encodes the next frame (the writer's size), shown from `start_ms`. False with *why set.
bool anim_webp_add(anim_webp_s* webp, const image_s* frame, int64_t start_ms, std::string* why);
// Ends the last frame at end_ms and gives the whole file's bytes. False with *why set.
bool anim_webp_assemble(anim_webp_s* webp, int64_t end_ms, std::vector<uint8_t>* file,
                        std::string* why);
// Null does nothing.
void anim_webp_destroy(anim_webp_s* webp);
