// The demo account book of tools/simserver with position ratios of 100 % on every board, so that
// a buy is limited by the money alone (the demo book leaves the ratios 0, which refuses every buy
// of the order check's ratio rule).
#pragma once

#include <string>

#include "testing/support.h"

namespace order_test {

// Writes the book to `path` and returns `path` (empty when the demo book has no account line).
inline std::string write_ratio_book(const std::string& path) {
  std::string lines = vexo::testing::read_file(vexo::testing::source_dir() + "/tools/simserver/demo/book.txt");
  const size_t account = lines.find("\naccount ");
  if (account == std::string::npos) return {};
  lines.insert(lines.find('\n', account + 1) + 1, "ratios 100 100 100 100 100 100\n");
  vexo::testing::write_file(path, lines);
  return path;
}

}  // namespace order_test
