// Special files for tests of outputs that are not regular files: the null and full devices,
// and a socket. A program that wrongly
// renamed a file over its output would, as root, replace the system's own /dev/null: so root
// gets nodes of the same devices made in the test's folder, and only others (who cannot
// replace anything in /dev) use the system's nodes themselves.
#pragma once
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

// Leaves a socket at path, as a program listening on one does; false when none can be made.
inline bool test_socket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path.c_str());
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  if (sock < 0) return false;
  bool made = bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(sock);
  return made;
}
