// The selector call's slots: the entry point fills them for the length of a call, and the
// host exchange, the parameters and the log read them. They sit in the core library, which
// has no window code, so that its tests link without a window.
#include "plugin/plugin.h"

filter_record_s* g_filter = nullptr;
about_record_s* g_about = nullptr;
void* g_data_slot = nullptr;
int16_t* g_result = nullptr;
basic_suite_s* g_basic = nullptr;
params_s* g_params = nullptr;
void* g_data = nullptr;
