// The seam itself may call the system.
#include <unistd.h>

int SeamCall(int fd) { return ::close(fd); }
