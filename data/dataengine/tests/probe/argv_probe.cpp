// Test program of the launcher: writes its arguments (without argv[0]), each followed by a NUL,
// to the file named by $VEXO_PROBE_OUT; with the single argument "hold" it first stays running
// until the file named by $VEXO_PROBE_RELEASE exists (a minute at the most).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Waits until the release file exists, looking every 10 ms, at most a minute.
void hold() {
  const char* release = std::getenv("VEXO_PROBE_RELEASE");
  struct stat st {};
  for (int i = 0; release != nullptr && i < 6000 && ::stat(release, &st) != 0; ++i) usleep(10 * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "hold") == 0) hold();
  const char* out = std::getenv("VEXO_PROBE_OUT");
  if (out == nullptr) return 1;
  std::ofstream file(out, std::ios::binary);
  for (int i = 1; i < argc; ++i) file.write(argv[i], static_cast<std::streamsize>(std::strlen(argv[i]) + 1));
  return 0;
}
