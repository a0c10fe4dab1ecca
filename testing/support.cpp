#include "testing/support.h"

#include "testing/peers.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vexo::testing {

namespace {

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

TempDir::TempDir() : TempDir(env_or("TMPDIR", "/tmp")) {}

TempDir::TempDir(const std::string& base) {
  std::string pattern = base + "/vexo-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir TempDir::in_memory() {
  const char* memory = "/dev/shm";
  return access(memory, W_OK | X_OK) == 0 ? TempDir(memory) : TempDir();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string source_dir() { return env_or("VEXO_SOURCE_DIR", VEXO_SOURCE_DIR_DEFAULT); }
std::string binary_dir() { return env_or("VEXO_BINARY_DIR", VEXO_BINARY_DIR_DEFAULT); }
std::string bin_dir() { return binary_dir() + "/bin"; }

void use_home(const TempDir& home) {
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", home.file(".local/share").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", home.file(".config").c_str(), 1);
  ::setenv("VEXO_REGISTRY_DIR", home.file("registry").c_str(), 1);
  std::filesystem::create_directories(home.file("Desktop"));
}

std::string xvfb_display() {
  const char* dir = std::getenv("VEXO_XVFB_DIR");
  std::string name = dir ? read_file(std::string(dir) + "/display") : "";
  while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
  return name;
}

std::string python() { return env_or("VEXO_PYTHON", VEXO_PYTHON_DEFAULT); }

RunResult run(const std::vector<std::string>& argv, const std::string& input) {
  RunResult result;
  ChildProcess child(argv);
  if (!child.running()) return result;
  // Fed from a thread of its own: a program may write all its output before it reads the end
  // of its input, and neither pipe may fill up with nobody emptying it.
  std::thread writer([&child, &input] {
    child.write(input);
    child.close_input();
  });
  result.out = child.read_rest();
  writer.join();
  result.exit_code = child.wait();
  return result;
}

RunResult run_python(const std::string& script, const std::vector<std::string>& args,
                     const std::string& input) {
  std::vector<std::string> argv{python(), "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, input);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vexo::testing
