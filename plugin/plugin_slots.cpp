// The selector call's slots live with the session library, since the batch rendering's
// progress reaches the host through g_filter.
#include "plugin/plugin.h"

filter_record_s* g_filter = nullptr;
about_record_s* g_about = nullptr;
void* g_data_slot = nullptr;
int16_t* g_result = nullptr;
basic_suite_s* g_basic = nullptr;
params_s* g_params = nullptr;
void* g_data = nullptr;
