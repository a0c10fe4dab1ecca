/*
 * Builds and cuts message frames, both under one rule: a nonzero packed_len in the header means
 * that the body is a zlib stream of that many bytes, and zero means that data_len plain bytes
 * follow. Building keeps no state. Cutting works on the caller's buffer, which the caller fills
 * and offers again until a frame comes out.
 */
#include "tools/simserver/sim_frame.h"

#include <zlib.h>

#include <cstring>

namespace sim {

std::string encode_frame(uint32_t command, std::string_view body, uint32_t reply_hwnd, BodyForm form) {
  tagNetPacketHead head{};
  head.command = command;
  head.data_len = static_cast<uint32_t>(body.size());
  head.reply_hwnd = reply_hwnd;
  std::string wire(body);
  if (form != BodyForm::plain) {
    uLongf packed_len = compressBound(body.size());
    std::string packed(packed_len, '\0');
    // When compression fails, or the form is shorter and nothing is saved, wire and packed_len
    // stay as they were and the frame goes out plain.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_len,
                  reinterpret_cast<const Bytef*>(body.data()), body.size(), 9) == Z_OK &&
        (form == BodyForm::compressed || packed_len < body.size())) {
      packed.resize(packed_len);
      wire = std::move(packed);
      head.packed_len = static_cast<uint32_t>(packed_len);
    }
  }
  std::string frame(reinterpret_cast<const char*>(&head), sizeof head);
  return frame + wire;
}

TakeResult take_frame(std::string& pending, Frame& frame, std::string& why) {
  if (pending.size() < sizeof(tagNetPacketHead)) return TakeResult::need_more;
  tagNetPacketHead head;
  std::memcpy(&head, pending.data(), sizeof head);
  // Tested before waiting for the body, so an absurd length ends as broken at once instead of
  // asking for more bytes, and no huge buffer is allocated for it.
  if (head.data_len > kMaxBody || head.packed_len > kMaxBody) {
    why = "length above the bound";
    return TakeResult::broken;
  }
  const size_t wire_len = head.packed_len != 0 ? head.packed_len : head.data_len;
  if (pending.size() < sizeof head + wire_len) return TakeResult::need_more;
  const char* wire = pending.data() + sizeof head;
  frame.command = head.command;
  frame.reply_hwnd = head.reply_hwnd;
  frame.was_compressed = head.packed_len != 0;
  if (head.packed_len == 0) {
    frame.body.assign(wire, wire_len);
  } else {
    // Room for one byte more than data_len shows an overlong stream.
    frame.body.assign(size_t{head.data_len} + 1, '\0');
    uLongf inflated = frame.body.size();
    if (uncompress(reinterpret_cast<Bytef*>(frame.body.data()), &inflated,
                   reinterpret_cast<const Bytef*>(wire), wire_len) != Z_OK ||
        inflated != head.data_len) {
      why = "body does not inflate to its length";
      return TakeResult::broken;
    }
    frame.body.resize(inflated);
  }
  // Only a whole, decoded frame leaves the buffer; need_more and broken keep pending as it was.
  pending.erase(0, sizeof head + wire_len);
  return TakeResult::frame;
}

}  // namespace sim
