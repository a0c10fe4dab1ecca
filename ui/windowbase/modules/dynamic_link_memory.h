// vexo_dynamic_link_memory<T>: an append-only list of fixed-size records kept in blocks of 2000.
// Every full block is written to its own page file "<folder>\<block number>.cache" when the next
// block begins; blocks other than the last can be dropped from memory and are read back from
// their page on access. Meant for long series whose recent end grows while only a window of it is
// shown (the strategy chart's overlay, formula and strategy records).
//
// Records: T is a trivially copyable, byte-packed record of at least 8 bytes whose first two
// 32-bit words form its key; the list copies records bytewise and reads nothing else of them.
// Record i lies in block i / perBlock at position i mod perBlock; every block but the last is
// full.
//
// Page files are outside input: a page that is not a whole number of records or holds more than
// perBlock records is refused, and so is a page whose record count differs from its block's.
// Pages are written through a temporary file and a rename. A block whose page could not be
// written stays in memory (DeleteHideData keeps it) until a later save succeeds, so a failed save
// loses nothing.
//
// Threads: every operation takes the list's critical section, so one thread may append while
// others read or page; Length is an atomic read. The record fields (prevRecord, lastRecord) are
// read by the appending thread or under `lock`.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "data/datacache/file_utilities.h"
#include "data/datacache/folder_utils.h"
#include "platform/files/files.h"
#include "platform/files/whole_file.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"

// One block of the chain.
template <class T>
struct tagDynamicLinkMemory {
  int32_t blockNo;         // 0, 1, 2 … in creation order
  T* records;              // perBlock records, or null while paged out
  int32_t recordCount;     // records in this block
  WCHAR fileName[260];     // page file "%s\%d.cache" (folder, blockNo); empty without a folder
  tagDynamicLinkMemory* next;
  int32_t saved;           // 1 while the page file holds exactly these records
};

template <class T>
class vexo_dynamic_link_memory {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) >= 8, "records are keyed by their first two int32");

 public:
  using Node = tagDynamicLinkMemory<T>;
  static constexpr int32_t kRecordsPerBlock = 2000;
  // The longest folder whose page names ("\" + up to 10 digits + ".cache") still fit in 259
  // characters.
  static constexpr size_t kMaxFolderChars = 259 - 17;

  vexo_dynamic_link_memory() { InitializeCriticalSection(&lock); }
  ~vexo_dynamic_link_memory() {
    releaseMemory();
    DeleteCriticalSection(&lock);
  }
  vexo_dynamic_link_memory(const vexo_dynamic_link_memory&) = delete;
  vexo_dynamic_link_memory& operator=(const vexo_dynamic_link_memory&) = delete;

  // Sets the folder of the page files (blocks made afterwards are named in it). 0, with the folder
  // left empty (no page can then be written), for a null folder or one longer than
  // kMaxFolderChars; else 1.
  int SetFileName(LPCWSTR path) {
    vexo::CriticalSectionLock hold(lock);
    folder[0] = 0;
    if (!path || vexo::wlen(path) > kMaxFolderChars) return 0;
    lstrcpynW(folder, path, 260);
    return 1;
  }

  // The number of records.
  LONG Length() const { return count.load(std::memory_order_acquire); }

  // The record at `i`, its block read back from its page when paged out; a zero record for a
  // negative index, an index beyond the records, or a page that cannot be read.
  T operator[](LONG i) { return at(i); }
  T at(LONG i) {
    T out;
    std::memset(&out, 0, sizeof out);
    if (i < 0) return out;
    vexo::CriticalSectionLock hold(lock);
    Node* node = NodeAt(i / perBlock);
    if (!node || !LoadNode(node)) return out;
    const int32_t position = i % perBlock;
    if (position < node->recordCount) out = node->records[position];
    return out;
  }

  // Appends `record`, or overwrites the latest record when its key equals the record's. A full
  // last block is written to its page first and a new block begins. 1; 0 when memory runs out or
  // the paged-out last block cannot be read back (the list then keeps what it had).
  int AddObject(const T& record) {
    vexo::CriticalSectionLock hold(lock);
    if (!tail) {
      Node* first = NewBlock();
      if (!first) return 0;
      head = tail = first;
    }
    if (!LoadNode(tail)) return 0;
    const int32_t last = tail->recordCount - 1;
    if (last >= 0 && SameKey(tail->records[last], record)) {
      tail->records[last] = record;
      tail->saved = 0;
      lastRecord = record;
      return 1;
    }
    const bool had_record = last >= 0;
    const T latest = had_record ? tail->records[last] : prevRecord;
    if (tail->recordCount >= perBlock) {
      if (!tail->saved) SaveFile(tail);
      Node* block = NewBlock();
      if (!block) return 0;
      tail->next = block;
      tail = block;
    }
    if (had_record) prevRecord = latest;
    tail->records[tail->recordCount++] = record;
    tail->saved = 0;
    lastRecord = record;
    count.fetch_add(1, std::memory_order_acq_rel);
    return 1;
  }

  // Frees every block and its records; the page files, count and blockCount stay.
  void releaseMemory() {
    vexo::CriticalSectionLock hold(lock);
    FreeChain();
  }

  // Writes the node's records to its page (temporary file and rename). 1 when the page holds
  // them (a node without records in memory has nothing to write); 0 when it cannot be written.
  int SaveFile(Node* node) {
    vexo::CriticalSectionLock hold(lock);
    if (!node) return 0;
    if (!node->records) return 1;
    if (!node->fileName[0]) return 0;
    if (!vexo::replace_file_contents(node->fileName, node->records, sizeof(T) * static_cast<size_t>(node->recordCount))) {
      return 0;
    }
    node->saved = 1;
    return 1;
  }

  // The node's records in memory: 1 when they are there (already, or read back from its page);
  // 0 for a null node or a page that is missing, unreadable or refused.
  int LoadData(Node* node) {
    vexo::CriticalSectionLock hold(lock);
    return node && LoadNode(node) ? 1 : 0;
  }

  // LoadData of the block at position `blockIndex` of the chain; 0 for a negative or missing one.
  int LoadData(int blockIndex) {
    vexo::CriticalSectionLock hold(lock);
    Node* node = blockIndex >= 0 ? NodeAt(blockIndex) : nullptr;
    return node && LoadNode(node) ? 1 : 0;
  }

  // For a block that exists and can be read: `out` = a new zero-filled array of perBlock records
  // holding a copy of the block's records (the caller frees it with delete[]) and `n` = its
  // record count. Otherwise `out` and `n` are left as they are.
  void GetData(int blockIndex, T*& out, int& n) {
    if (blockIndex < 0) return;
    vexo::CriticalSectionLock hold(lock);
    Node* node = NodeAt(blockIndex);
    if (!node || !LoadNode(node)) return;
    T* copy = new (std::nothrow) T[perBlock]();
    if (!copy) return;
    const int32_t records = std::min(node->recordCount, perBlock);
    std::memcpy(static_cast<void*>(copy), node->records, sizeof(T) * static_cast<size_t>(records));
    out = copy;
    n = records;
  }

  // Keeps the blocks of records first … first + n - 1 in memory (reading them back as needed)
  // and drops the other saved blocks but the last. 1; 0 when a block of the range cannot be read.
  int LoadShowData(int first, int n) {
    vexo::CriticalSectionLock hold(lock);
    if (Length() < 1 || first < 0) return 1;
    firstShownBlock = first / perBlock;
    const int64_t last = (int64_t{first} + n - 1) / perBlock;
    lastShownBlock = static_cast<int32_t>(std::min<int64_t>(blockCount - 1, last));
    if (lastShownBlock < 0) lastShownBlock = 0;
    int ok = 1;
    for (int32_t b = firstShownBlock; b <= lastShownBlock; ++b) {
      Node* node = NodeAt(b);
      if (!node || !LoadNode(node)) ok = 0;
    }
    DeleteHideData();
    return ok;
  }

  // Frees the records of every saved block before the last whose number lies outside the shown
  // range.
  void DeleteHideData() {
    vexo::CriticalSectionLock hold(lock);
    for (Node* node = head; node && node != tail; node = node->next) {
      const bool shown = node->blockNo >= firstShownBlock && node->blockNo <= lastShownBlock;
      if (shown || !node->records || !node->saved) continue;
      delete[] node->records;
      node->records = nullptr;
    }
  }

  // Empties the list and deletes every "*.cache" file of the folder.
  void Reset() {
    vexo::CriticalSectionLock hold(lock);
    count.store(0, std::memory_order_release);
    blockCount = 0;
    reservedCounter = 0;
    FreeChain();
    std::memset(static_cast<void*>(&prevRecord), 0, sizeof prevRecord);
    std::memset(static_cast<void*>(&lastRecord), 0, sizeof lastRecord);
    firstShownBlock = lastShownBlock = -1;
    if (folder[0]) vexoDeleteFiles(folder, u"*.cache");
  }

  // Writes every block in memory whose page does not hold exactly its records (a last page saved
  // earlier is rewritten once records were added to it). 1 when every page is written; 0 when one
  // could not be (its block stays in memory).
  int SaveHisStrategyFile() {
    vexo::CriticalSectionLock hold(lock);
    int ok = 1;
    for (Node* node = head; node; node = node->next) {
      if (!node->records) continue;
      if (node->saved && PageRecords(node->fileName) == node->recordCount) continue;
      node->saved = 0;
      if (!SaveFile(node)) ok = 0;
    }
    return ok;
  }

  // Rebuilds the chain (paged out) from the pages "0.cache", "1.cache" … of the folder, dropping
  // the chain in memory first. The scan stops at the first missing or refused page, after a page
  // shorter than perBlock (later pages stay on disk, unread), and at an empty page (it adds no
  // block). 1; 0 when memory runs out (the blocks read so far are kept).
  int ReadHisStrategyFile() {
    vexo::CriticalSectionLock hold(lock);
    FreeChain();
    blockCount = 0;
    int32_t total = 0;
    int result = 1;
    for (int32_t k = 0; folder[0]; ++k) {
      WCHAR name[260];
      vexo::swprintf(name, 260, u"%s\\%d.cache", folder, k);
      if (!vexoFileExist(name)) break;
      const int64_t records = PageRecords(name);
      if (records <= 0) break;
      Node* node = new (std::nothrow) Node{};
      if (!node) {
        result = 0;
        break;
      }
      node->blockNo = blockCount++;
      node->recordCount = static_cast<int32_t>(records);
      node->saved = 1;
      lstrcpynW(node->fileName, name, 260);
      if (tail) {
        tail->next = node;
      } else {
        head = node;
      }
      tail = node;
      total += node->recordCount;
      if (records < perBlock) break;
    }
    count.store(total, std::memory_order_release);
    return result;
  }

  // --- Fields ----------------------------------------------------------------------------------
  WCHAR folder[260] = {};          // folder of the page files (SetFileName)
  Node* head = nullptr;            // first and last block
  Node* tail = nullptr;
  T prevRecord{};                  // the latest record as it was before the last append of a new key
  T lastRecord{};                  // copy of the latest record added or overwritten
  std::atomic<int32_t> count{0};   // number of records
  int32_t perBlock = kRecordsPerBlock;
  int32_t blockCount = 0;          // blocks created so far (the next block number)
  int32_t reservedCounter = 0;     // set to 0 by Reset; read by nobody here
  int32_t firstShownBlock = -1;    // blocks LoadShowData keeps in memory
  int32_t lastShownBlock = -1;
  CRITICAL_SECTION lock;           // guards the chain and the fields above

 private:
  static bool SameKey(const T& a, const T& b) { return std::memcmp(&a, &b, 8) == 0; }

  // A new block with zero-filled records, numbered blockCount. Require: lock held.
  Node* NewBlock() {
    auto* node = new (std::nothrow) Node{};
    if (!node) return nullptr;
    node->records = new (std::nothrow) T[perBlock]();
    if (!node->records) {
      delete node;
      return nullptr;
    }
    node->blockNo = blockCount++;
    if (folder[0]) vexo::swprintf(node->fileName, 260, u"%s\\%d.cache", folder, node->blockNo);
    return node;
  }

  Node* NodeAt(int64_t index) const {
    Node* node = head;
    for (int64_t i = 0; node && i < index; ++i) node = node->next;
    return node;
  }

  void FreeChain() {
    while (head) {
      Node* next = head->next;
      delete[] head->records;
      delete head;
      head = next;
    }
    tail = nullptr;
  }

  // Records of a page file, -1 when it cannot be opened, is not whole records or holds more than
  // perBlock.
  int64_t PageRecords(LPCWSTR name) const {
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    CloseHandle(file);
    const uint64_t bytes = (uint64_t{high} << 32) | low;
    if (low == INVALID_FILE_SIZE && high == 0) return -1;
    if (bytes % sizeof(T) != 0 || bytes / sizeof(T) > static_cast<uint64_t>(perBlock)) return -1;
    return static_cast<int64_t>(bytes / sizeof(T));
  }

  // Reads a paged-out block back from its page. Require: lock held.
  bool LoadNode(Node* node) {
    if (node->records) return true;
    if (!node->fileName[0]) return false;
    HANDLE file = CreateFileW(node->fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const size_t want = sizeof(T) * static_cast<size_t>(node->recordCount);
    T* records = new (std::nothrow) T[perBlock]();
    bool ok = records != nullptr;
    if (ok) {
      DWORD high = 0;
      const DWORD low = GetFileSize(file, &high);
      DWORD read = 0;
      // The page must hold exactly the block's records.
      ok = high == 0 && low == want && (want == 0 || (ReadFile(file, records, static_cast<DWORD>(want), &read, nullptr) && read == want));
    }
    CloseHandle(file);
    if (!ok) {
      delete[] records;
      return false;
    }
    node->records = records;
    node->saved = 1;
    return true;
  }
};
