#include "dos/posix/background.h"

#include <signal.h>

#include <atomic>

namespace dos::posix {

namespace {

// Set in a child made by fork, which has none of the threads.
std::atomic<bool> in_child{false};

extern "C" void note_child() {
  in_child.store(true);
}

}  // namespace

bool Background::ours() const {
  return made_ && !in_child.load(std::memory_order_relaxed);
}

Background::~Background() {
  if (!ours()) return;
  {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !busy_; });
    ending_ = true;
  }
  changed_.notify_all();
  ::pthread_join(thread_, nullptr);
}

bool Background::start(Job job, void* context) {
  if (made_ && !ours()) return false;
  if (!made_) {
    // Every signal stays with the threads that were there before: the
    // interrupts and the lease's break are handled where they always were.
    static const bool watched = ::pthread_atfork(nullptr, nullptr, note_child) == 0;
    if (!watched) return false;
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    made_ = ::pthread_create(&thread_, nullptr, run, this) == 0;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!made_) return false;
  }
  {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !busy_; });
    job_ = job;
    context_ = context;
    busy_ = true;
  }
  changed_.notify_all();
  return true;
}

void Background::wait() {
  if (!ours()) return;
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return !busy_; });
}

void* Background::run(void* self) {
  auto* b = static_cast<Background*>(self);
  std::unique_lock<std::mutex> hold(b->lock_);
  for (;;) {
    b->changed_.wait(hold, [b] { return b->busy_ || b->ending_; });
    if (!b->busy_) return nullptr;
    const Job job = b->job_;
    void* const context = b->context_;
    hold.unlock();
    job(context);
    hold.lock();
    b->busy_ = false;
    b->changed_.notify_all();
  }
}

}  // namespace dos::posix
