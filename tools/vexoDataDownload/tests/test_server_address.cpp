// The download program's reading of the server address from the program folder's configuration.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/text.h"
#include "testing/support.h"
#include "tools/vexoDataDownload/history_fetch.h"

namespace vexo::download {
namespace {

TEST(ServerAddress, ReadsRemoteUrlAndPortAndRefusesUnusableOnes) {
  struct Case {
    const char* text;  // config/vexotrader.conf, nullptr: no file
    const char* host;  // expected host, nullptr: refused
    int32_t port;
  };
  const std::string long_host(64, 'h');
  const Case cases[] = {
      {"[remote]\nurl=127.0.0.1\nport=8801\n", "127.0.0.1", 8801},
      {"[local]\nurl=10.0.0.1\n[remote]\nURL = quotes.example \nPort=65535\n", "quotes.example", 65535},
      {nullptr, nullptr, 0},                                     // no configuration
      {"[remote]\nport=8801\n", nullptr, 0},                     // no url
      {"[remote]\nurl=127.0.0.1\n", nullptr, 0},                 // no port
      {"[remote]\nurl=127.0.0.1\nport=0\n", nullptr, 0},
      {"[remote]\nurl=127.0.0.1\nport=65536\n", nullptr, 0},
      {"[remote]\nurl=127.0.0.1\nport=-1\n", nullptr, 0},
      {"[remote]\nurl=127.0.0.1\nport=x\n", nullptr, 0},
  };
  for (const Case& c : cases) {
    vexo::testing::TempDir dir;
    if (c.text != nullptr) {
      vexo::testing::run({"/bin/mkdir", "-p", dir.path() + "/config"});
      vexo::testing::write_file(dir.path() + "/config/vexotrader.conf", c.text);
    }
    const auto address = read_server_address(utf8_to_u16(dir.path()).value());
    if (c.host == nullptr) {
      EXPECT_FALSE(address.has_value()) << (c.text ? c.text : "(no file)");
    } else {
      ASSERT_TRUE(address.has_value()) << c.text;
      EXPECT_EQ(address->host, c.host);
      EXPECT_EQ(address->port, c.port);
    }
  }
  // A host that does not fit the connection record is refused.
  vexo::testing::TempDir dir;
  vexo::testing::run({"/bin/mkdir", "-p", dir.path() + "/config"});
  vexo::testing::write_file(dir.path() + "/config/vexotrader.conf", "[remote]\nurl=" + long_host + "\nport=1\n");
  EXPECT_FALSE(read_server_address(utf8_to_u16(dir.path()).value()).has_value());
}

}  // namespace
}  // namespace vexo::download
