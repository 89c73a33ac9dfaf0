// What the module shows a host. On Windows only PluginMain is exported (hosts read the
// resources from the resource section); on Linux the resource lookup is exported as well,
// since a shared object has no resource section.
#pragma once

#ifdef _WIN32
#define PLUGIN_ENTRY_EXPORT __declspec(dllexport)
#define PLUGIN_RESOURCE_EXPORT
#else
#define PLUGIN_ENTRY_EXPORT __attribute__((visibility("default")))
#define PLUGIN_RESOURCE_EXPORT __attribute__((visibility("default")))
#endif
