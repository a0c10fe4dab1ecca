// Helpers of the skin-engine tests: the test skin written by make_test_skin.py, archives of it
// made by Info-ZIP zip and Python's zipfile, the debug lines the engine writes, and a summary of
// a loaded skin (templates, resources in index order, image pixels) to compare loads with.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "testing/support.h"
#include "ui/guibase/core/tests/guibase_test_util.h"

class duWindowManager;
class duResManager;

namespace skin_test {

// The test skin in `folder` ("vexogui" or "directui" keywords).
void make_skin(const std::string& folder, const std::string& keyword_set = "vexogui");

// Runs a shell-free command; true when it exits with 0.
bool run_ok(const std::vector<std::string>& argv);
// Runs a Python script text with the arguments; its standard output (a failure fails the test).
std::string python(const std::string& script, const std::vector<std::string>& args = {});

// The skin folder's files zipped into `archive` by Info-ZIP zip with `options` ("-0" stored,
// "" deflated); streamed through a pipe when `descriptors`, so every entry has a data descriptor.
void zip_folder(const std::string& folder, const std::string& archive, const std::string& options,
                bool descriptors = false);
// The same by Python's zipfile (deflated).
void pyzip_folder(const std::string& folder, const std::string& archive);

std::u16string u16(const std::string& utf8);
// The bytes of a config.xml holding `text`: the byte-order mark FF FE, then UTF-16LE.
std::string utf16_file(const std::u16string& text);
using guibase_test::utf8;

// Collects the engine's debug lines while it lives.
class DebugLines {
 public:
  DebugLines();
  ~DebugLines();
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;
  const std::vector<std::string>& lines() const { return lines_; }
  // The lines joined, for messages.
  std::string text() const;

 private:
  std::vector<std::string> lines_;
  vexo::DebugSink previous_;
};

// Templates found by name, every resource in index order with what it holds (image sizes,
// frame delays and a hash of every frame's pixels, font attributes, cursor presence, region
// attributes, style item counts).
std::string summary(duWindowManager* manager);

// The resource names of a type in GetResObjByIndex order.
std::vector<std::u16string> names(duResManager* resources, int type);

// A suite sharing one test skin, written once, and the skin loaded from its folder.
class SkinSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // The skin's folder (without a trailing '/').
  static std::string folder();
  static duWindowManager* skin() { return skin_; }

 private:
  static vexo::testing::TempDir* dir_;
  static duWindowManager* skin_;
};

}  // namespace skin_test
