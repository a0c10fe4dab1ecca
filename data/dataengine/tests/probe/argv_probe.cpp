// Test program of the launcher: writes its arguments (without argv[0]), each followed by a NUL,
// to the file named by $VEXO_PROBE_OUT; with the single argument "sleep" it first sleeps 3 s.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "sleep") == 0) sleep(3);
  const char* out = std::getenv("VEXO_PROBE_OUT");
  if (out == nullptr) return 1;
  std::ofstream file(out, std::ios::binary);
  for (int i = 1; i < argc; ++i) file.write(argv[i], static_cast<std::streamsize>(std::strlen(argv[i]) + 1));
  return 0;
}
