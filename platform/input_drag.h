// The pointer gestures every window back end adds on top of plain button events: the pan drag
// and the zoom drag, given the drag mode and the position where the drag last acted.
#pragma once
#include <cstdint>

struct ui_s;

// After a pointer move to (x, y): drag 2 pans by the movement since *last; drag 1 zooms by the
// horizontal movement / 100, anchored at *last (vertical movement alone does nothing and
// leaves *last); drag 0 does nothing. ui may be null.
void input_drag_step(ui_s* ui, int32_t drag, int32_t* last_x, int32_t* last_y, int x, int y);
