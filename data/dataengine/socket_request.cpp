#include "data/dataengine/socket_request.h"

#include <atomic>

#include "base/memoryfactory/vexo_log.h"
#include "link/socketcomm/request_queue.h"

namespace vexo::dataengine {
namespace {
std::atomic<SocketRequestFn> g_sender{&vexoSocketRequest};
}  // namespace

SocketRequestFn set_socket_request(SocketRequestFn sender) {
  return g_sender.exchange(sender != nullptr ? sender : &vexoSocketRequest);
}

int socket_request(HWND window, unsigned long command, void* body, unsigned long length) {
  const int queued = g_sender.load()(window, static_cast<uint32_t>(command), body,
                                     static_cast<uint32_t>(length), 0);
  if (!queued) write_log(u"dataengine: the request 0x%x could not be queued", static_cast<unsigned>(command));
  return queued;
}

}  // namespace vexo::dataengine
