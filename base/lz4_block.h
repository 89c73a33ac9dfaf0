// Decoding one bare LZ4 block (the format of liblz4's LZ4_compress_default and LZ4_compress_HC)
// whose decompressed size is known. Our own small reader, so the embedded resources need no
// library at run time on any platform; checked against liblz4's output by the tests.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes src (size bytes) into dst, which holds capacity bytes. Returns the number of bytes
// written, or -1 when the block is damaged: a length or offset that points outside src or dst,
// or a block that does not end with a run of literals.
int64_t lz4_block_decode(const uint8_t* src, size_t size, uint8_t* dst, size_t capacity);
