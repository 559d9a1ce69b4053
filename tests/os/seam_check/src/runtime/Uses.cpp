// Uses of the system that the check finds (each line marked "found").
#include <unistd.h>                  // found
#  include   <sys/mman.h>            // found
#include <netinet/in.h>              // found

#include <cstdlib>
#include <ctime>

int Uses(int fd) {
  tm parts{};
  time_t now = 0;
  localtime_r(&now, &parts);         // found
  const unsigned long self = pthread_self();  // found
  ::close(fd);                       // found
  return static_cast<int>(self) + ::getpid();  // found
}

bool Shown() { return std::getenv("DISPLAY") != nullptr; }  // found
