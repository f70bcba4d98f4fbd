#pragma once

// Ends the test program with a message naming what hung when the part of a test it guards has not
// ended in time: a hang fails the test at once instead of blocking the whole run.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class THangGuard {
public:
  explicit THangGuard(std::string what, std::chrono::seconds limit = std::chrono::seconds(30))
      : FWhat(std::move(what)), FWatch([this, limit] { Watch(limit); }) {}
  ~THangGuard() {
    {
      std::lock_guard lock(FMutex);
      FEnded = true;
    }
    FChanged.notify_all();
    FWatch.join();
  }
  THangGuard(const THangGuard&) = delete;
  THangGuard& operator=(const THangGuard&) = delete;

private:
  void Watch(std::chrono::seconds limit) {
    std::unique_lock lock(FMutex);
    if (FChanged.wait_for(lock, limit, [this] { return FEnded; }))
      return;
    std::fprintf(stderr, "Hung for %lld s: %s\n", static_cast<long long>(limit.count()), FWhat.c_str());
    std::fflush(stderr);
    std::_Exit(3);
  }

  std::string FWhat;
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FEnded = false;
  std::thread FWatch;  // last: started once the rest is made
};
