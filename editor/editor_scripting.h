// Scripting parameters: the descriptor the editor hands a filter with start (an action being
// replayed) and the one the filter leaves after finish (the action to record). The filter
// reads and writes them through the record's descriptor procedures.
#pragma once
#include "editor/editor_descriptor.h"

struct editor_s;

// The scripting descriptor handed to the next start (null: none) and the one finish left.
void editor_set_script(editor_s* host, const editor_descriptor_s* descriptor);
// The descriptor handle for the next start as raw bytes, as a recorded action of another
// editor (or a damaged one) may hand them; the filter's read is judged by the host.
void editor_set_script_bytes(editor_s* host, const uint8_t* bytes, size_t size);
bool editor_script(const editor_s* host, editor_descriptor_s* descriptor);
