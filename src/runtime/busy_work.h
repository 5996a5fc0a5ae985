// Long work on the UI thread that keeps the program's window alive.
#pragma once

#include <cstdint>

// Keeps the program's window painting and movable through long work on the UI thread (a large
// archive written or extracted there): Poll() between two pieces of the work dispatches the
// waiting messages (RtProcessEvents) once the last dispatch lies about 50 ms back. Work that
// ends sooner dispatches nothing; on any other thread Poll() does nothing.
class RtBusyWork {
 public:
  RtBusyWork();
  void Poll();

 private:
  bool uiThread_;
  std::uint64_t due_;
};
