/*
 * Runs ParallelPipeline with one and with several threads and checks the promises its callers rest
 * on: output in input order, a bounded number of items in flight, failures that surface at the
 * right item, and items destroyed by the thread that worked on them. RunItems drives the order and
 * failure tests and records what output saw, while Traced items report where they are destroyed.
 */
#include "analysis/parallel_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace hlc {
namespace {

struct Item {
  int number = 0;
  int square = 0;
};

// Runs the pipeline over `count` items; work squares the number (slowly for
// some, so that items finish out of order) and fails at `failAt`.
struct Recorded {
  std::vector<int> output;
  // The most items seen at once between input and the end of output.
  int mostAlive = 0;
  bool failed = false;
};

Recorded RunItems(unsigned threads, std::size_t tokens, int count, int failInWorkAt = -1,
             int failInInputAt = -1) {
  Recorded recorded;
  std::atomic<int> alive{0};
  std::atomic<int> mostAlive{0};
  // Needs no atomic, as input runs one item at a time under the pipeline's lock.
  int next = 0;
  try {
    ParallelPipeline<Item>(
        tokens, threads,
        [&](FlowControl& flow) {
          // The default of -1 never matches, so no failure is made unless asked for.
          if (next == failInInputAt) throw std::runtime_error("input");
          if (next == count) {
            flow.Stop();
            // Only fills the return value; the pipeline drops it once the flow is stopped.
            return Item();
          }
          const int now = ++alive;
          // Raises the maximum to `now` unless it is already as high. A failed exchange loads the
          // current value into `most`, so the loop tests again against what another thread stored.
          for (int most = mostAlive; now > most && !mostAlive.compare_exchange_weak(most, now);) {
          }
          return Item{next++, 0};
        },
        [&](Item& item) {
          if (item.number == failInWorkAt) throw std::runtime_error("work");
          // Items 3, 10, 17 and so on are slow, so later ones overtake them.
          if (item.number % 7 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
          item.square = item.number * item.number;
        },
        [&](Item& item) {
          EXPECT_EQ(item.square, item.number * item.number);
          recorded.output.push_back(item.number);
          // Counted down before the pipeline frees the token, so `alive` cannot exceed the number
          // of tokens.
          --alive;
        });
  } catch (const std::runtime_error&) {
    recorded.failed = true;
  }
  recorded.mostAlive = mostAlive;
  return recorded;
}

std::vector<int> Numbers(int count) {
  std::vector<int> numbers;
  for (int i = 0; i < count; ++i) numbers.push_back(i);
  return numbers;
}

// One thread or one token takes the plain loop on the calling thread; the other pairs take the
// threaded path. Both must give the same output.
TEST(ParallelPipelineTest, OutputInInputOrderWithTokensBounded) {
  for (unsigned threads : {1u, 2u, 8u}) {
    for (std::size_t tokens : {std::size_t{1}, std::size_t{3}, std::size_t{16}}) {
      const Recorded r = RunItems(threads, tokens, 300);
      EXPECT_FALSE(r.failed);
      EXPECT_EQ(r.output, Numbers(300)) << threads << " threads, " << tokens << " tokens";
      EXPECT_LE(r.mostAlive, static_cast<int>(tokens));
    }
  }
  EXPECT_TRUE(RunItems(8, 16, 0).output.empty());
}

// Items after the failing one may already have been worked on, but none may reach output: a
// failure at 120 leaves exactly 0 to 119.
TEST(ParallelPipelineTest, FailureInWorkOrInputStopsAfterTheItemsBeforeIt) {
  for (unsigned threads : {1u, 2u, 8u}) {
    const Recorded work = RunItems(threads, 16, 300, /*failInWorkAt=*/120);
    EXPECT_TRUE(work.failed);
    EXPECT_EQ(work.output, Numbers(120)) << threads;
    const Recorded input = RunItems(threads, 16, 300, -1, /*failInInputAt=*/77);
    EXPECT_TRUE(input.failed);
    EXPECT_EQ(input.output, Numbers(77)) << threads;
  }
}

// Output fails at item 10, when items 0 to 9 are through and at most 8 more hold tokens, so at
// most 18 are worked on, within the limit of 19. One thread works on exactly 11.
TEST(ParallelPipelineTest, FailureInOutputStopsTheWorkers) {
  for (unsigned threads : {1u, 2u, 8u}) {
    std::atomic<int> worked{0};
    int next = 0;
    EXPECT_THROW(ParallelPipeline<int>(
                     8, threads,
                     [&](FlowControl& flow) {
                       if (next == 100000) flow.Stop();
                       return next++;
                     },
                     [&](int&) { ++worked; },
                     [&](int& n) {
                       if (n == 10) throw std::runtime_error("output");
                     }),
                 std::runtime_error);
    // Nothing more than the tokens in flight was taken after the failure.
    EXPECT_LE(worked.load(), 11 + 8) << threads;
  }
}

// An item that notes the thread that worked on it and, when it is let go,
// whether another thread does that.
struct Traced {
  std::thread::id worker;
  std::atomic<int>* letGo = nullptr;
  std::atomic<int>* elsewhere = nullptr;

  Traced(std::atomic<int>* counted, std::atomic<int>* wrong) : letGo(counted), elsewhere(wrong) {}
  // Empties the source, so that only the last holder of an item counts when destroyed, however
  // often the item was moved.
  Traced(Traced&& other) noexcept
      : worker(other.worker),
        letGo(std::exchange(other.letGo, nullptr)),
        elsewhere(std::exchange(other.elsewhere, nullptr)) {}
  // Keeps the pipeline to move construction; assigning over a live item would lose its count.
  Traced& operator=(Traced&&) = delete;
  ~Traced() {
    // Moved-from items and the one returned with Stop have no counters.
    if (letGo == nullptr) return;
    ++*letGo;
    if (worker != std::this_thread::get_id()) ++*elsewhere;
  }
};

TEST(ParallelPipelineTest, EachItemIsLetGoOnTheThreadThatWorkedOnIt) {
  // One thread is left out, since the wait below needs a second.
  for (unsigned threads : {2u, 8u}) {
    std::atomic<int> letGo{0}, elsewhere{0};
    std::mutex mutex;
    std::condition_variable anotherWorker;
    std::set<std::thread::id> workers;
    int next = 0;
    ParallelPipeline<Traced>(
        16, threads,
        [&](FlowControl& flow) {
          if (next == 500) {
            flow.Stop();
            return Traced(nullptr, nullptr);
          }
          ++next;
          return Traced(&letGo, &elsewhere);
        },
        [&](Traced& item) {
          item.worker = std::this_thread::get_id();
          std::unique_lock lock(mutex);
          workers.insert(item.worker);
          anotherWorker.notify_all();
          // The first item to be worked on waits for a second thread, so
          // that the items are not all worked on by one.
          if (workers.size() == 1) {
            // Waiting releases the mutex, so another thread can enter and end it. The limit turns
            // a missing second thread into a failed check below, not a hang.
            anotherWorker.wait_for(lock, std::chrono::seconds(10),
                                   [&] { return workers.size() > 1; });
          }
        },
        [&](Traced& item) { EXPECT_NE(item.letGo, nullptr); });
    // The workers are joined when the pipeline returns, so the counts are final.
    EXPECT_EQ(letGo.load(), 500) << threads;
    EXPECT_EQ(elsewhere.load(), 0) << threads;
    EXPECT_GT(workers.size(), 1u) << threads;
  }
}

}  // namespace
}  // namespace hlc
