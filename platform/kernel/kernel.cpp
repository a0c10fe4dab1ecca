// Time functions on the platform clock, CloseHandle, debug output and GUIDs.
#include "platform/kernel/kernel.h"

#include <iconv.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/kernel/clock.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/handles.h"


namespace vexo {
namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;
// FILETIME of 30828-01-01, the first instant SYSTEMTIME cannot hold.
constexpr uint64_t kFileTimeLimit = 0x7FFF35F4F06C8000ULL;

struct DebugState {
  std::mutex mu;
  DebugSink sink;
};

DebugState& debug_state() {
  static DebugState* s = new DebugState;  // used by threads during exit, never destroyed
  return *s;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(const char16_t* s) {
  std::string out;
  for (; *s; ++s) {
    uint32_t c = *s;
    if (c >= 0xD800 && c < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00);
      ++s;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

// GBK to UTF-8; a byte sequence that is not GBK becomes U+FFFD.
std::string gbk_to_utf8(const char* s) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) return s;
  size_t in_left = strlen(s);
  char* in = const_cast<char*>(s);
  char buf[256];
  while (in_left > 0) {
    char* o = buf;
    size_t out_left = sizeof buf;
    size_t rc = iconv(cd, &in, &in_left, &o, &out_left);
    out.append(buf, static_cast<size_t>(o - buf));
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      out += "\xEF\xBF\xBD";
      ++in;
      --in_left;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

DebugSink set_debug_sink(DebugSink sink) {
  std::lock_guard<std::mutex> lock(debug_state().mu);
  DebugSink previous = std::move(debug_state().sink);
  debug_state().sink = std::move(sink);
  return previous;
}

void debug_output(std::string_view utf8) {
  std::lock_guard<std::mutex> lock(debug_state().mu);
  if (debug_state().sink) {
    debug_state().sink(utf8);
  } else if (getenv("VEXO_DEBUG") != nullptr) {
    fwrite(utf8.data(), 1, utf8.size(), stderr);
  }
}

}  // namespace vexo

extern "C" {

BOOL CloseHandle(HANDLE handle) {
  if (vexo::handle_remove(handle, true)) return TRUE;
  if (vexo::close_foreign_handle(handle)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

DWORD GetTickCount() { return static_cast<DWORD>(vexo::clock().tick_ms()); }

ULONGLONG GetTickCount64() { return vexo::clock().tick_ms(); }

void GetLocalTime(SYSTEMTIME* local) {
  if (local) *local = vexo::unix_ms_to_local_time(vexo::clock().unix_ms());
}

void GetSystemTime(SYSTEMTIME* utc) {
  if (utc) *utc = vexo::unix_ms_to_system_time(vexo::clock().unix_ms());
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time) {
  int64_t ms;
  if (!system_time || !file_time || !vexo::system_time_to_unix_ms(*system_time, &ms)) return FALSE;
  uint64_t ft = static_cast<uint64_t>(ms * 10000 + vexo::kFileTimeUnixEpoch);
  file_time->dwLowDateTime = static_cast<DWORD>(ft);
  file_time->dwHighDateTime = static_cast<DWORD>(ft >> 32);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* system_time) {
  if (!file_time || !system_time) return FALSE;
  uint64_t ft = (static_cast<uint64_t>(file_time->dwHighDateTime) << 32) | file_time->dwLowDateTime;
  if (ft >= vexo::kFileTimeLimit) return FALSE;
  int64_t since_unix = static_cast<int64_t>(ft) - vexo::kFileTimeUnixEpoch;
  int64_t ms = since_unix / 10000 - (since_unix % 10000 < 0 ? 1 : 0);
  *system_time = vexo::unix_ms_to_system_time(ms);
  return TRUE;
}

void OutputDebugStringW(LPCWSTR text) {
  if (text) vexo::debug_output(vexo::utf16_to_utf8(text));
}

void OutputDebugStringA(LPCSTR text) {
  if (text) vexo::debug_output(vexo::gbk_to_utf8(text));
}

HRESULT CoCreateGuid(GUID* guid) {
  if (guid == nullptr) return E_FAIL;
  uint8_t b[16];
  size_t got = 0;
  while (got < sizeof b) {
    ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return E_FAIL;
    }
    got += static_cast<size_t>(n);
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  guid->Data1 = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  guid->Data2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  guid->Data3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
  memcpy(guid->Data4, b + 8, 8);
  return S_OK;
}

}  // extern "C"
