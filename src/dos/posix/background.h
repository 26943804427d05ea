// A thread of the host's own for its large transfers: one job at a time is
// handed over and later waited for, while the run goes on converting. The
// read-ahead and the written pieces on it took 1,000,000 records from 1.40
// times the floor of bench/run to 1.04 (example layout; 1.69 to 1.05 on
// layout2).
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <mutex>

namespace dos::posix {

class Background {
 public:
  using Job = void (*)(void* context);

  Background() = default;
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  // Waits for the job under way and ends the thread.
  ~Background();

  // Hands `job` over once the job before it has finished. False where no
  // thread could be had: the caller then does the job itself.
  bool start(Job job, void* context);
  // Returns once the job handed over last has finished.
  void wait();

 private:
  static void* run(void* self);
  // The thread belongs to the process that made it: a child made by fork
  // has none to wait for.
  bool ours() const;

  pthread_t thread_{};
  bool made_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  Job job_ = nullptr;
  void* context_ = nullptr;
  bool busy_ = false;
  bool ending_ = false;
};

}  // namespace dos::posix
