#include "link/socketcomm/request_queue.h"

#include <cstring>
#include <mutex>

#include "base/memoryfactory/vexo_memory.h"
#include "link/socketcomm/socket_answers.h"

namespace vexo {

namespace {

struct Queue {
  std::mutex lock;
  RequestNode* head = nullptr;
  RequestNode* tail = nullptr;
  int count = 0;
};

// Lives until the process ends: the link thread may still take nodes at exit.
Queue& queue() {
  static Queue* q = new Queue;
  return *q;
}

__attribute__((constructor)) void build_queue() { queue(); }

}  // namespace

RequestNode* make_request(uint32_t command, const void* body, uint32_t length, HWND window) {
  const uint64_t size = uint64_t{sizeof(RequestNode)} + length + 1;
  if (size > INT32_MAX) return nullptr;
  auto* node = reinterpret_cast<RequestNode*>(vexo_memory_malloc(static_cast<int32_t>(size), nullptr));
  if (node == nullptr) return nullptr;
  node->next = nullptr;
  node->command = command;
  node->length = length;
  node->window = window;
  if (body != nullptr && length > 0) std::memcpy(node->body(), body, length);
  return node;
}

void release_request(RequestNode*& node) { vexo_memory_release(node); }

void request_push_back(RequestNode* node) {
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  node->next = nullptr;
  if (q.tail == nullptr) {
    q.head = q.tail = node;
  } else {
    q.tail->next = node;
    q.tail = node;
  }
  ++q.count;
}

void request_push_front(RequestNode* node) {
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  node->next = q.head;
  q.head = node;
  if (q.tail == nullptr) q.tail = node;
  ++q.count;
}

RequestNode* request_pop_front() {
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  RequestNode* node = q.head;
  if (node == nullptr) return nullptr;
  q.head = node->next;
  if (q.head == nullptr) q.tail = nullptr;
  node->next = nullptr;
  --q.count;
  return node;
}

int request_remove(uint32_t command, HWND window) {
  RequestNode* removed = nullptr;
  int n = 0;
  {
    Queue& q = queue();
    std::lock_guard<std::mutex> hold(q.lock);
    RequestNode* previous = nullptr;
    RequestNode* node = q.head;
    while (node != nullptr) {
      RequestNode* next = node->next;
      if (node->command == command && node->window == window) {
        if (previous == nullptr) {
          q.head = next;
        } else {
          previous->next = next;
        }
        if (q.tail == node) q.tail = previous;
        node->next = removed;
        removed = node;
        --q.count;
        ++n;
      } else {
        previous = node;
      }
      node = next;
    }
  }
  // The pool is not called under the queue lock.
  while (removed != nullptr) {
    RequestNode* next = removed->next;
    release_request(removed);
    removed = next;
  }
  return n;
}

int request_clear() {
  RequestNode* all = nullptr;
  int n = 0;
  {
    Queue& q = queue();
    std::lock_guard<std::mutex> hold(q.lock);
    all = q.head;
    n = q.count;
    q.head = q.tail = nullptr;
    q.count = 0;
  }
  while (all != nullptr) {
    RequestNode* next = all->next;
    release_request(all);
    all = next;
  }
  return n;
}

int request_count() {
  Queue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  return q.count;
}

}  // namespace vexo

int vexoSocketRequest(HWND window, uint32_t command, const void* body, uint32_t length, int32_t flags) {
  if (flags & kSocketRequestReplace) vexo::request_remove(command, window);
  if (body == nullptr && length > 0) return 0;
  vexo::RequestNode* node = vexo::make_request(command, body, length, window);
  if (node == nullptr) return 0;
  if (window != nullptr) vexo::note_requester(window);
  if (flags & kSocketRequestFront) {
    vexo::request_push_front(node);
  } else {
    vexo::request_push_back(node);
  }
  return 1;
}
