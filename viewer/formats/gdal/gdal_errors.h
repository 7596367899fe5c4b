// GDAL's messages, kept instead of printed: its drivers report failures on
// standard error by default, where they would break into the dialogue; the
// reader gives the reason in its own message instead.
#pragma once

#include <string>

// Silences GDAL's messages and sets its reading up, once in the process;
// the drivers are registered as gdal_drivers.h says.
void start_gdal();

// While it lives, keeps the last failure that GDAL reports on the thread
// that made it, whose reason then goes into the reader's message. GDAL's
// handlers are kept for each thread; a watch's own string, rather than a
// thread_local one, holds the reason, since the sanitizers' leak check can
// not walk a loaded module's thread-local storage.
class GdalFailure {
 public:
  GdalFailure();
  ~GdalFailure();
  GdalFailure(const GdalFailure&) = delete;
  GdalFailure& operator=(const GdalFailure&) = delete;

  // Forgets the failure, before a call whose failure is to be told.
  void clear() { last_.clear(); }
  // The last failure reported since; `otherwise` where there was none.
  std::string reason(const char* otherwise) const { return last_.empty() ? otherwise : last_; }

 private:
  std::string last_;
};
