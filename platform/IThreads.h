#pragma once
// Worker threads and the main thread's dispatcher.
#include <functional>

namespace quorvel {

class IThreads {
 public:
  virtual ~IThreads() = default;
  // Starts body on a new thread that ends by itself; nothing waits for it.
  // The body must not let an exception escape.
  virtual void Start(std::function<void()> body) = 0;
  // Runs fn on the main thread and returns when it has run (a synchronous
  // call onto the main thread); on the main thread itself it runs at once.
  virtual void Synchronize(const std::function<void()>& fn) = 0;
};

}  // namespace quorvel
