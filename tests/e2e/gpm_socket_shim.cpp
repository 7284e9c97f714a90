// Loaded into the program (LD_PRELOAD) by the gpm test only: libgpm's
// connection to the system's gpm (/dev/gpmctl, a fixed path) goes to the
// stand-in server's private socket named by PH_GPM_SOCKET instead, so the
// real libgpm talks to the stand-in from a tmux pane.
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// The system call itself, as the C library's connect makes it.
int RealConnect(int fd, const struct sockaddr* address, socklen_t length) {
  return static_cast<int>(::syscall(SYS_connect, fd, address, length));
}

}  // namespace

extern "C" int connect(int fd, const struct sockaddr* address, socklen_t length) {
  const char* socket_path = std::getenv("PH_GPM_SOCKET");
  if (socket_path != nullptr && address != nullptr && address->sa_family == AF_UNIX &&
      std::strcmp(reinterpret_cast<const sockaddr_un*>(address)->sun_path, "/dev/gpmctl") == 0) {
    sockaddr_un redirected{};
    redirected.sun_family = AF_UNIX;
    std::strncpy(redirected.sun_path, socket_path, sizeof redirected.sun_path - 1);
    return RealConnect(fd, reinterpret_cast<const sockaddr*>(&redirected), sizeof redirected);
  }
  return RealConnect(fd, address, length);
}
