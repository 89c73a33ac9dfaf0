// How long work reports how far it has come.
#pragma once

// Progress in 0…1 with the caller's user pointer; either may be null.
using progress_fn = void (*)(void* user, float progress);
