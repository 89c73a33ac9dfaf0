// The null and full devices for tests of outputs that lead to a device. A program that wrongly
// renamed a file over its output would, as root, replace the system's own /dev/null: so root
// gets nodes of the same devices made in the test's folder, and only others (who cannot
// replace anything in /dev) use the system's nodes themselves.
#pragma once
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Makes dir/name stand for the device "null" or "full" (a node of the same device for root,
// a symbolic link to /dev/<device> for others); the path to write to, or empty when root
// cannot make device nodes here.
inline std::filesystem::path test_device(const std::filesystem::path& dir, const std::string& name,
                                         const std::string& device) {
  const std::filesystem::path path = dir / name;
  if (geteuid() != 0) {
    std::filesystem::create_symlink("/dev/" + device, path);
    return path;
  }
  // Linux's memory devices: 1,3 is null and 1,7 is full.
  dev_t number = makedev(1, device == "null" ? 3 : 7);
  if (mknod(path.c_str(), S_IFCHR | 0666, number) != 0) return {};
  return path;
}
