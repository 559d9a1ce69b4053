// Nothing here is a use of the system: the C++ run-time, standard headers, comments, members and
// functions of other classes that share a name with a system call.
#include <cxxabi.h>

#include <cerrno>
#include <ctime>
#include <fstream>

#include "os/system/SysFile.h"

/* A host loads the module:
 *   void* module = dlopen("libmodule.so", RTLD_NOW);
 *   ::close(fd);
 */
struct File {
  int open(const char*) { return 0; }
  static int close(int) { return 0; }
};

int Allowed(File& file, File* other) {
  // pthread_self() and ::unlink(path) are written about here, not called.
  std::ifstream in("name");
  int result = file.open("x") + other->open("y") + File::close(1);
  result += os::sys::CloseFile(3);
  return result + errno;
}
