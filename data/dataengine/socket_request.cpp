#include "data/dataengine/socket_request.h"

#include <atomic>

#include "base/memoryfactory/vexo_log.h"

namespace vexo::dataengine {
namespace {
std::atomic<SocketRequestFn> g_sender{nullptr};
}  // namespace

SocketRequestFn set_socket_request(SocketRequestFn sender) { return g_sender.exchange(sender); }

int socket_request(HWND window, unsigned long command, void* body, unsigned long length) {
  const SocketRequestFn sender = g_sender.load();
  if (sender == nullptr) {
    write_log(u"dataengine: no server link for command 0x%x", static_cast<unsigned>(command));
    return 0;
  }
  return sender(window, command, body, length, 0);
}

}  // namespace vexo::dataengine
