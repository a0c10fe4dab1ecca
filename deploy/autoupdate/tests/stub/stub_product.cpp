// A product program for the updater's tests: appends one JSON line with its command line to the
// file $VEXO_STUB_STARTS and runs until it is killed.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
  std::string line = "[";
  for (int i = 0; i < argc; ++i) line += std::string(i == 0 ? "" : ",") + "\"" + argv[i] + "\"";
  line += "]\n";
  if (const char* record = ::getenv("VEXO_STUB_STARTS")) {
    const int fd = ::open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (::write(fd, line.data(), line.size()) < 0) return 1;
      ::close(fd);
    }
  }
  for (;;) ::pause();
}
