// libFuzzer target: a recorded action's descriptor bytes handed to the plug-in's reading of
// its scripting parameters through our editor's descriptor procedures, then read back.
#include "editor/editor.h"
#include "editor/editor_scripting.h"
#include "plugin/params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  editor_s* host = editor_new(nullptr);
  editor_set_script_bytes(host, data, size);
  editor_activate(host);
  params_s params;
  params_init(&params);
  params_read_script(&host->record, &params);
  params_write_script(&host->record, &params);
  editor_descriptor_s written;
  editor_script(host, &written);
  editor_free(host);
  return 0;
}
