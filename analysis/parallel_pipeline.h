// An ordered parallel step in the shape of oneTBB's parallel_pipeline: an
// input stage that runs in order, a work stage that runs on many threads, an
// output stage that runs in order on the calling thread, and a fixed number
// of tokens (items in flight), so memory stays bounded whatever the input.
//
// Threads: the calling thread and `threads` - 1 workers take items (fewer
// workers when the system will not start that many); input
// runs one item at a time under the pipeline's lock, work on every thread at
// once, each on its own item, and output on the calling thread in input
// order. An item belongs to one stage at a
// time. After output an item goes back to the thread that worked on it,
// which lets it go: what work allocated is freed by the thread that
// allocated it, and the allocator's per-thread memory is never shared
// between two threads that run at once.
// A failure in input or work is rethrown by the calling thread when
// output reaches that item; a failure in output stops the input, lets the
// workers finish what they hold, joins them and goes on up.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/cpu_count.h"

namespace hlc {

/// What the input stage calls to say there are no more items.
class FlowControl {
 public:
  void Stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }

 private:
  bool stopped_ = false;
};

/// The default number of threads: as many as the process may run at once
/// (its affinity mask and CPU quota), at least 1.
inline unsigned HardwareThreads() { return UsableProcessorCount(); }

/// Runs `input` (Item(FlowControl&)), `work` (void(Item&)) and `output`
/// (void(Item&)) over every item until input stops, on `threads` threads
/// (the calling one among them) with at most `tokens` items between input
/// and the end of output, and as many again output but not yet let go by
/// the threads that worked on them. With one
/// thread (or one token) everything runs on the calling thread, item after
/// item: the one-item-at-a-time run that the parallel one must equal.
template <typename Item, typename Input, typename Work, typename Output>
void ParallelPipeline(std::size_t tokens, unsigned threads, Input input, Work work,
                      Output output) {
  if (threads <= 1 || tokens <= 1) {
    FlowControl flow;
    for (;;) {
      Item item = input(flow);
      if (flow.stopped()) return;
      work(item);
      output(item);
    }
  }

  struct Token {
    std::optional<Item> item;
    std::exception_ptr failure;
    bool ready = false;   // work is done (or failed); output may take it
    unsigned worker = 0;  // the thread that worked on it; 0 the calling one
  };
  std::vector<Token> ring(tokens);
  // For each worker, the items it worked on that output is done with. They
  // are moved, not copied, so that their memory stays where work put it;
  // the room is made here, once, for as many as can come back at a time.
  std::vector<std::vector<Item>> done(threads);
  for (unsigned i = 1; i < threads; ++i) done[i].reserve(tokens);
  std::mutex mutex;
  std::condition_variable tokenFree;  // workers wait for a token or the end
  std::condition_variable itemReady;  // the calling thread waits for the next item
  std::uint64_t nextIn = 0;           // sequence number of the next input
  std::uint64_t nextOut = 0;          // sequence number output waits for
  bool inputDone = false;
  bool cancelled = false;
  FlowControl flow;

  // Takes the next input and works on it on thread `self`; called with the
  // lock held, gives it back held. False when there is no more input.
  auto takeAndWork = [&](std::unique_lock<std::mutex>& lock, unsigned self) {
    const std::uint64_t seq = nextIn;
    Token& token = ring[seq % tokens];
    token.worker = self;
    std::exception_ptr failure;
    try {
      Item item = input(flow);
      if (flow.stopped()) {
        inputDone = true;
        tokenFree.notify_all();
        itemReady.notify_one();
        return false;
      }
      token.item.emplace(std::move(item));
    } catch (...) {
      failure = std::current_exception();
      inputDone = true;  // nothing after a failed input
      tokenFree.notify_all();
    }
    ++nextIn;
    if (!failure) {
      lock.unlock();
      try {
        work(*token.item);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
    }
    token.failure = failure;
    token.ready = true;
    if (seq == nextOut) itemReady.notify_one();
    return true;
  };
  auto canTake = [&] { return !cancelled && !inputDone && nextIn - nextOut < tokens; };

  // A worker that finds every token taken sleeps until half of them are
  // free again: one wake-up for many items rather than one for each. Before
  // it takes the next item it lets go of those that came back to it; when
  // the input is over, it waits for the last of its items to come back.
  auto worker = [&](unsigned self) {
    std::vector<Item> letGo;
    letGo.reserve(tokens);
    std::unique_lock lock(mutex);
    auto letGoOfDone = [&] {
      letGo.swap(done[self]);
      lock.unlock();
      letGo.clear();
      lock.lock();
    };
    for (;;) {
      if (!done[self].empty()) letGoOfDone();
      if (!canTake()) {
        tokenFree.wait(lock, [&] {
          return cancelled || inputDone || nextIn - nextOut <= tokens / 2;
        });
      }
      if (!canTake() || !takeAndWork(lock, self)) break;
    }
    tokenFree.wait(lock, [&] { return cancelled || nextOut == nextIn; });
    letGoOfDone();
  };

  std::vector<std::jthread> workers;
  // On every way out, first stop the workers, then join them (the vector's
  // destruction), then let the ring go.
  struct Cancel {
    std::mutex& mutex;
    bool& cancelled;
    std::condition_variable& tokenFree;
    std::vector<std::jthread>& workers;
    ~Cancel() {
      {
        std::lock_guard lock(mutex);
        cancelled = true;
      }
      tokenFree.notify_all();
      workers.clear();
    }
  } cancel{mutex, cancelled, tokenFree, workers};
  // The calling thread is one of the `threads`: it files what is ready and
  // otherwise works like the others rather than wait for them.
  workers.reserve(threads - 1);
  for (unsigned i = 1; i < threads; ++i) {
    try {
      workers.emplace_back(worker, i);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started do the work
    }
  }

  std::unique_lock lock(mutex);
  for (;;) {
    Token& token = ring[nextOut % tokens];
    if (!token.ready) {
      if (canTake()) {
        takeAndWork(lock, 0);
        continue;
      }
      if (inputDone && nextOut == nextIn) return;  // every item is through
      itemReady.wait(lock, [&] { return token.ready || canTake() || (inputDone && nextOut == nextIn); });
      continue;
    }
    lock.unlock();
    if (token.failure) std::rethrow_exception(token.failure);
    output(*token.item);
    if (token.worker == 0) token.item.reset();
    lock.lock();
    if (token.worker != 0) {
      done[token.worker].push_back(std::move(*token.item));
      token.item.reset();
    }
    token.ready = false;
    ++nextOut;
    if (nextIn - nextOut == tokens / 2) tokenFree.notify_all();
  }
}

}  // namespace hlc
