/*
 * Starts a fixed number of threads at construction, each looping in run. submit queues a task
 * under the mutex and wakes one waiter. The destructor sets stopping_, drops what is still queued,
 * wakes all threads and joins them, so run returns at its next wait.
 */
#include "commands/worker_pool.h"

namespace dw {

WorkerPool::WorkerPool(std::size_t threads) {
  // A request for zero threads still gets one, so submitted tasks can run.
  if (threads == 0) threads = 1;
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    queue_.clear();
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

bool WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return false;
    queue_.push_back(std::move(task));
  }
  cv_.notify_one();
  return true;
}

void WorkerPool::run() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Because the destructor already cleared the queue, stopping ends the thread without taking
      // another task.
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace dw
