/*
 * Reaches WinINet through a SystemLibrary for wininet.dll, which is created on first use and never
 * freed. Each wrapper passes Library().Call the function type, the value to return when the
 * library or entry point cannot be had, the export's name, and its own arguments. The function
 * types are pinned by static_asserts to the SDK's declarations, so no wrapper can call an export
 * through a wrong signature. Load only forces that first use to happen early.
 */
#include "runtime/wininet_library.h"

#include <type_traits>

#include "base/system_library.h"

namespace {

// Held for the rest of the process, as an imported library would be: WinINet keeps threads and
// connections of its own, which must not lose their code under them.
const SystemLibrary& Library() {
  // The local static is initialised once, even if threads race to the first call. It is made with
  // new and never deleted, so no destructor runs for it at exit.
  static const SystemLibrary* const library = new SystemLibrary(L"wininet.dll");
  return *library;
}

// The entry points' types, checked against the system's own declarations (which is where a
// wrong calling convention shows, in the 32-bit build).
using InternetOpenAFn = HINTERNET(WINAPI*)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
using InternetConnectAFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD,
                                              DWORD_PTR);
using HttpOpenRequestAFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD, DWORD_PTR);
using HttpSendRequestAFn = BOOL(WINAPI*)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD);
using HttpQueryInfoAFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);
using InternetReadFileFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using InternetReadFileExAFn = BOOL(WINAPI*)(HINTERNET, LPINTERNET_BUFFERSA, DWORD, DWORD_PTR);
using InternetQueryDataAvailableFn = BOOL(WINAPI*)(HINTERNET, LPDWORD, DWORD, DWORD_PTR);
using InternetSetOptionAFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);
using InternetCrackUrlAFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPURL_COMPONENTSA);
using InternetCloseHandleFn = BOOL(WINAPI*)(HINTERNET);
using InternetSetStatusCallbackAFn = INTERNET_STATUS_CALLBACK(WINAPI*)(HINTERNET, INTERNET_STATUS_CALLBACK);
// decltype does not evaluate its operand, so naming the SDK function here adds no import of
// wininet.dll.
static_assert(std::is_same<InternetOpenAFn, decltype(&::InternetOpenA)>::value, "InternetOpenA");
static_assert(std::is_same<InternetConnectAFn, decltype(&::InternetConnectA)>::value, "InternetConnectA");
static_assert(std::is_same<HttpOpenRequestAFn, decltype(&::HttpOpenRequestA)>::value, "HttpOpenRequestA");
static_assert(std::is_same<HttpSendRequestAFn, decltype(&::HttpSendRequestA)>::value, "HttpSendRequestA");
static_assert(std::is_same<HttpQueryInfoAFn, decltype(&::HttpQueryInfoA)>::value, "HttpQueryInfoA");
static_assert(std::is_same<InternetReadFileFn, decltype(&::InternetReadFile)>::value, "InternetReadFile");
static_assert(std::is_same<InternetReadFileExAFn, decltype(&::InternetReadFileExA)>::value, "InternetReadFileExA");
static_assert(std::is_same<InternetQueryDataAvailableFn, decltype(&::InternetQueryDataAvailable)>::value,
              "InternetQueryDataAvailable");
static_assert(std::is_same<InternetSetOptionAFn, decltype(&::InternetSetOptionA)>::value, "InternetSetOptionA");
static_assert(std::is_same<InternetCrackUrlAFn, decltype(&::InternetCrackUrlA)>::value, "InternetCrackUrlA");
static_assert(std::is_same<InternetCloseHandleFn, decltype(&::InternetCloseHandle)>::value, "InternetCloseHandle");
static_assert(std::is_same<InternetSetStatusCallbackAFn, decltype(&::InternetSetStatusCallbackA)>::value,
              "InternetSetStatusCallbackA");

// This is a typed null, so the failure value given to Call is an HINTERNET rather than a
// std::nullptr_t.
const HINTERNET kNoHandle = nullptr;

}  // namespace

namespace wininet {

// Later calls, from Load or any wrapper, find the library already held.
void Load() { Library(); }

// Whichever wrapper runs first loads the library if Load has not already done so.
HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags) {
  return Library().Call<InternetOpenAFn>(kNoHandle, "InternetOpenA", agent, accessType, proxy, proxyBypass, flags);
}

HINTERNET InternetConnectA(HINTERNET internet, LPCSTR serverName, INTERNET_PORT serverPort, LPCSTR userName,
                           LPCSTR password, DWORD service, DWORD flags, DWORD_PTR context) {
  return Library().Call<InternetConnectAFn>(kNoHandle, "InternetConnectA", internet, serverName, serverPort,
                                            userName, password, service, flags, context);
}

// All three calls that return a handle use kNoHandle as their failure value.
HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR objectName, LPCSTR version, LPCSTR referrer,
                           LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context) {
  return Library().Call<HttpOpenRequestAFn>(kNoHandle, "HttpOpenRequestA", connection, verb, objectName, version,
                                            referrer, acceptTypes, flags, context);
}

BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength) {
  // FALSE is also what the export returns on its own failure, so a caller checks a single result
  // for both cases.
  return Library().Call<HttpSendRequestAFn>(FALSE, "HttpSendRequestA", request, headers, headersLength, optional,
                                            optionalLength);
}

BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) {
  // The wrapper makes one call and does not retry with a larger buffer when the one given is too
  // small.
  return Library().Call<HttpQueryInfoAFn>(FALSE, "HttpQueryInfoA", request, infoLevel, buffer, bufferLength, index);
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead) {
  return Library().Call<InternetReadFileFn>(FALSE, "InternetReadFile", file, buffer, bytesToRead, bytesRead);
}

BOOL InternetReadFileExA(HINTERNET file, LPINTERNET_BUFFERSA buffers, DWORD flags, DWORD_PTR context) {
  return Library().Call<InternetReadFileExAFn>(FALSE, "InternetReadFileExA", file, buffers, flags, context);
}

BOOL InternetQueryDataAvailable(HINTERNET file, LPDWORD bytesAvailable, DWORD flags, DWORD_PTR context) {
  return Library().Call<InternetQueryDataAvailableFn>(FALSE, "InternetQueryDataAvailable", file, bytesAvailable, flags,
                                                      context);
}

BOOL InternetSetOptionA(HINTERNET internet, DWORD option, LPVOID buffer, DWORD bufferLength) {
  return Library().Call<InternetSetOptionAFn>(FALSE, "InternetSetOptionA", internet, option, buffer, bufferLength);
}

BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSA components) {
  // A urlLength of 0 tells the export that the URL is NUL-terminated.
  return Library().Call<InternetCrackUrlAFn>(FALSE, "InternetCrackUrlA", url, urlLength, flags, components);
}

// InternetHandleTraits::Close calls this, so a UniqueInternetHandle is closed through the same
// held library.
BOOL InternetCloseHandle(HINTERNET internet) {
  return Library().Call<InternetCloseHandleFn>(FALSE, "InternetCloseHandle", internet);
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallbackA(HINTERNET internet, INTERNET_STATUS_CALLBACK callback) {
  // INTERNET_INVALID_STATUS_CALLBACK is also what the export returns on failure, so callers
  // compare against one value.
  return Library().Call<InternetSetStatusCallbackAFn>(INTERNET_INVALID_STATUS_CALLBACK, "InternetSetStatusCallbackA",
                                                      internet, callback);
}

}  // namespace wininet
