// libFuzzer target: a parameter block as a host may hand it back (any bytes, any length) read
// as the plug-in reads it, then written and read again, which must give the same parameters.
#include <cstdlib>

#include "plugin/params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  params_s read;
  params_adopt(data, size, &read);
  const std::vector<uint8_t> block = params_block(read);
  params_s again;
  if (!params_adopt(block.data(), block.size(), &again)) std::abort();
  if (again.percent != read.percent || again.disposition != read.disposition ||
      again.ignore_selection != read.ignore_selection || !(again.settings == read.settings) ||
      again.pattern.recorded != read.pattern.recorded || !(again.history == read.history))
    std::abort();
  return 0;
}
