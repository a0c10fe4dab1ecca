// Loads the window library from the path given as the only argument (a copy in another folder)
// and prints what its start left: __main_home__ and the current folder, one per line, in UTF-8.
// Exit code 2 when the library cannot be loaded.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "data/datacache/datacache_globals.h"
#include "platform/text/text.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  const std::string home = vexo::u16_to_utf8(__main_home__, vexo::OnInvalid::replace).value_or("");
  char cwd[4096] = {};
  if (!getcwd(cwd, sizeof cwd)) return 3;
  std::printf("%s\n%s\n", home.c_str(), cwd);
  return 0;
}
