// The internet client: HTTP(S) GET of one address at a time, over libcurl.
//
// InternetOpenW makes a session; InternetOpenUrlW sends the request and returns once the answer's
// status and headers came (redirects are followed, to http and https only); the body is then
// read with InternetQueryDataAvailable and InternetReadFile; InternetCloseHandle ends a request or
// a session (with its requests). The body is kept in memory up to kInternetBodyCap bytes.
//
// Addresses: only http and https; an address with a control character is refused. Blanks and
// characters beyond ASCII are sent percent-encoded (UTF-8).
//
// Proxy: a session of INTERNET_OPEN_TYPE_PRECONFIG uses the environment's proxy settings
// (http_proxy, https_proxy, all_proxy, no_proxy as libcurl reads them); INTERNET_OPEN_TYPE_DIRECT
// uses none. Certificates are always checked.
//
// Time-outs: the connect time-out (INTERNET_OPTION_CONNECT_TIMEOUT, default 60000 ms) bounds
// connecting. Every wait for the answer (its headers, then each piece of its body) ends when the
// server stays silent longer than the receive time-out (INTERNET_OPTION_RECEIVE_TIMEOUT); until
// that is set, the connect time-out bounds those waits too, so a server that accepts and never
// answers holds the caller no longer than the time-out the caller chose. 0xFFFFFFFF means no
// time-out. A failed wait ends the request with ERROR_INTERNET_TIMEOUT.
//
// Threads: any thread may use any handle; calls on one request handle run one at a time. Closing
// a handle from another thread ends a call blocked on it at once (ERROR_INTERNET_OPERATION_CANCELLED).
// Failures set the last error (ERROR_INTERNET_* below, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER).
#pragma once

#include <cstddef>

#include "platform/kernel/errors.h"
#include "platform/types.h"
#include "shared/export.h"

using HINTERNET = void*;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;

constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

// Accepted by InternetOpenUrlW, no effect: the body comes as the server sends it, nothing is cached.
constexpr DWORD INTERNET_FLAG_TRANSFER_ASCII = 0x00000001;
constexpr DWORD INTERNET_FLAG_TRANSFER_BINARY = 0x00000002;
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000u;

constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr DWORD ERROR_INTERNET_BAD_OPTION_LENGTH = 12010;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;
constexpr DWORD ERROR_INTERNET_SECURE_FAILURE = 12175;

namespace vexo {

// The largest body a request keeps; a larger one fails with ERROR_NOT_ENOUGH_MEMORY.
constexpr size_t kInternetBodyCap = 8u << 20;

}  // namespace vexo

extern "C" {

// A session. `agent` (may be null) is the User-Agent; `access` INTERNET_OPEN_TYPE_PRECONFIG or
// INTERNET_OPEN_TYPE_DIRECT; `proxy`, `proxy_bypass` must be null and `flags` 0 (no asynchronous
// mode). Null with ERROR_INVALID_PARAMETER otherwise.
VEXO_EXPORT HINTERNET InternetOpenW(LPCWSTR agent, DWORD access, LPCWSTR proxy, LPCWSTR proxy_bypass,
                                   DWORD flags);

// Sets a time-out (a DWORD of milliseconds, `length` 4) on a session (for its later requests) or
// on a request (for its later waits). ERROR_INTERNET_INVALID_OPTION for another option,
// ERROR_INTERNET_BAD_OPTION_LENGTH for another length, ERROR_INVALID_PARAMETER for 0 ms.
VEXO_EXPORT BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length);

// Sends a GET of `url` in `session` and waits for the answer's status and headers (a status such
// as 404 is an answer: the call succeeds). `headers` must be null (or `headers_length` 0);
// `flags` and `context` have no effect. Null with the last error set on failure:
// ERROR_INTERNET_UNRECOGNIZED_SCHEME (not http/https), ERROR_INTERNET_INVALID_URL (control
// characters, no host), ERROR_INTERNET_NAME_NOT_RESOLVED, ERROR_INTERNET_CANNOT_CONNECT,
// ERROR_INTERNET_TIMEOUT, ERROR_INTERNET_SECURE_FAILURE ...
VEXO_EXPORT HINTERNET InternetOpenUrlW(HINTERNET session, LPCWSTR url, LPCWSTR headers,
                                       DWORD headers_length, DWORD flags, DWORD_PTR context);

// The answer's status code: with HTTP_QUERY_FLAG_NUMBER as a DWORD (`*length` >= 4), else as
// text ("200", `*length` bytes of room, the terminator included). *length receives the bytes
// written (without the terminator) or, with ERROR_INSUFFICIENT_BUFFER, the bytes needed. Other
// queries fail with ERROR_INVALID_PARAMETER. `index` is ignored.
VEXO_EXPORT BOOL HttpQueryInfoW(HINTERNET request, DWORD info_level, LPVOID buffer, DWORD* length,
                                DWORD* index);

// Waits until the whole body has arrived, then gives the number of its bytes not read yet (0 at
// the end). FALSE with the last error when the body does not arrive whole (time-out, broken
// connection, larger than kInternetBodyCap). `flags` and `context` are ignored.
VEXO_EXPORT BOOL InternetQueryDataAvailable(HINTERNET request, DWORD* available, DWORD flags,
                                            DWORD_PTR context);

// Reads up to `to_read` bytes of the body, waiting until that many have arrived or the body
// ended; *read 0 with TRUE at the end. FALSE with the last error when the transfer failed before
// anything was left to read.
VEXO_EXPORT BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD to_read, DWORD* read);

// Ends a request, or a session and every request of it. FALSE (ERROR_INVALID_HANDLE) for a
// handle that is not open.
VEXO_EXPORT BOOL InternetCloseHandle(HINTERNET handle);

}  // extern "C"
