// Helpers for the test programs: a temporary folder that removes itself, the locations that
// CTest passes in the environment, and running an independent Python peer.
#pragma once

#include <string>
#include <vector>

namespace vexo::testing {

// A fresh folder under $TMPDIR (or /tmp), removed with its contents when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  // A fresh folder in memory (/dev/shm when it is a writable folder, else as TempDir()): for
  // tests that rewrite files thousands of times and test nothing of the disk itself.
  static TempDir in_memory();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  explicit TempDir(const std::string& base);

  std::string path_;
};

// The source tree's root ($VEXO_SOURCE_DIR when set, else the tree this program was built from).
std::string source_dir();
// The build tree's root ($VEXO_BINARY_DIR when set, else the tree this program was built in).
std::string binary_dir();
// Folder of the built programs and libraries (binary_dir() + "/bin").
std::string bin_dir();
// Points the user's folders into `home` for this process and the programs it starts: HOME,
// XDG_DATA_HOME (.local/share), XDG_CONFIG_HOME (.config) and the registry store
// VEXO_REGISTRY_DIR (registry); makes the desktop folder (Desktop).
void use_home(const TempDir& home);
// The display of the shared Xvfb server the ctest fixture started (read from
// $VEXO_XVFB_DIR/display), or "" outside that fixture.
std::string xvfb_display();
// Debian's python3 ($VEXO_PYTHON when set, else the build's VEXO_PYTHON, /usr/bin/python3).
std::string python();

struct RunResult {
  int exit_code = -1;   // exit status, or -1 when the program could not run or was killed
  std::string out;      // everything it wrote to standard output
};

// Runs argv[0] (absolute path) with the arguments, without a shell; standard input gets
// `input`, standard output is collected, standard error passes through.
RunResult run(const std::vector<std::string>& argv, const std::string& input = "");

// Runs a Python script text with python() and the given arguments.
RunResult run_python(const std::string& script, const std::vector<std::string>& args = {},
                     const std::string& input = "");

// Reads or writes a whole file as bytes; read_file returns "" when it cannot open it.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// The bytes of a text of hexadecimal digit pairs (as Python's bytes.hex() writes them).
std::string from_hex(const std::string& hex);

}  // namespace vexo::testing
