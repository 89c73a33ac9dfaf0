// The host's data slot: which data block belongs to the filter the host is calling. Some
// hosts hand a slot only 4 bytes wide, so the module never stores a pointer there: it keeps
// its data blocks in a table of its own and writes only the slot's first 4 bytes, a small
// positive token naming an entry. Those bytes are the low half of a pointer-wide slot (both
// platforms are little-endian), so a wide slot the host zeroed reads back as the token itself.
#pragma once
#include "filterapi/pi_types.h"

// The data block the slot names, or null when it is empty (0) or names none of ours. Reads
// only the slot's first 4 bytes.
pi_handle data_slot_block(const void* slot);
// Keeps the block in the process-wide table and writes its token into the slot's first 4
// bytes; the rest of the slot is left alone. Any thread.
void data_slot_store(void* slot, pi_handle block);
