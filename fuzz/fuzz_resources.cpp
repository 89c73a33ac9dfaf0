// libFuzzer target: the editor reading a module's property list and its terminology, as
// it does for a module it loads.
#include <string>

#include "editor/editor_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  editor_pipl_s pipl;
  if (editor_pipl_parse(data, size, &pipl, &error)) editor_pipl_accept(pipl, &error);
  editor_terminology_s terms;
  editor_terminology_parse(data, size, &terms, &error);
  return 0;
}
