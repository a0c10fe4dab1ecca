// The second process of the text tests. Usage: vexo_gdi_text_sample <file>
// Draws the text sample (text_sample.h) and writes its pixel bytes to <file>; status 0 on success.
#include <cstdio>

#include "platform/gdi/tests/text_sample.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string bytes = gdi_test::render_text_sample();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
