/*
 * Tests a pool that runs a list of coroutine tasks with a limited number of workers and offers the
 * results as a stream. Each task waits on a gate, so a test decides exactly when and in which
 * order tasks finish. Opening a gate resumes the task at once and lets its worker start the next
 * one, while a waiting reader goes on only when the event loop runs. Hence the tests open gates,
 * run the loop and then look at what the reader has collected.
 */
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "core/log/logger.h"
#include "net/discovery/bounded_task_pool.h"
#include "support/event_loop.h"
#include "support/gate.h"

namespace quendrel {
namespace {

using testing::Gate;
using Pool = BoundedTaskPool<int>;

// What the tasks of one test share: which have started and how many run at once.
struct Flight {
    // Ids in the order in which their tasks began, which may differ from the order of finishing.
    std::vector<int> started;
    int inFlight = 0;
    int mostInFlight = 0;
};

// The part before the gate runs as soon as the pool calls the task, so started and inFlight are up
// to date without running the event loop. The pointers are borrowed: gate and flight must outlive
// the task.
QCoro::Task<int> gatedTask(Gate* gate, Flight* flight, int id) {
    flight->started.push_back(id);
    flight->mostInFlight = std::max(flight->mostInFlight, ++flight->inFlight);
    co_await *gate;
    --flight->inFlight;
    co_return id;
}

// Fails only after its gate opens, so the exception comes out of a task that was already running.
QCoro::Task<int> throwingTask(Gate* gate) {
    co_await *gate;
    throw std::runtime_error("disk full");
}

// The reader goes on from the event loop, never inside the worker that gave it a result.
void letTheReaderRun() {
    testing::spin(0);
}

// Reads the stream to its end, as a sweep does.
struct Reader {
    std::vector<int> results;
    bool closed = false;
};

// An absent value marks the end of the stream. The loop tests for presence, not for the number, so
// the result 0 does not end it.
QCoro::Task<> readAll(Pool* pool, Reader* reader) {
    while (std::optional<int> result = co_await pool->next()) reader->results.push_back(*result);
    reader->closed = true;
}

// Appends to gates rather than replacing them, while ids start at 0 on each call. After a second
// call with the same vector, the index of a gate and the id of its task no longer agree.
std::vector<Pool::TaskFunction> gatedTasks(std::vector<std::unique_ptr<Gate>>& gates,
                                           Flight& flight, int count) {
    std::vector<Pool::TaskFunction> tasks;
    for (int id = 0; id < count; ++id) {
        // Each gate has its own allocation, so the pointers held by the tasks stay valid when the
        // vector grows.
        gates.push_back(std::make_unique<Gate>());
        Gate* gate = gates.back().get();
        tasks.push_back([gate, f = &flight, id] { return gatedTask(gate, f, id); });
    }
    return tasks;
}

TEST(BoundedTaskPoolTest, AtMostFiftyRunAndEachFinishStartsTheNextInListOrder) {
    std::vector<std::unique_ptr<Gate>> gates;
    Flight flight;
    Pool pool;
    pool.start(gatedTasks(gates, flight, 120));
    Reader reader;
    auto reading = readAll(&pool, &reader);

    EXPECT_EQ(flight.started.size(), 50u);
    EXPECT_EQ(pool.running(), 50);
    gates[0]->open();
    // The 51st task has started before open() returns, though the reader has seen nothing yet.
    // This is an ASSERT because the next line calls back().
    ASSERT_EQ(flight.started.size(), 51u);
    EXPECT_EQ(flight.started.back(), 50);
    EXPECT_TRUE(reader.results.empty());
    letTheReaderRun();
    EXPECT_EQ(reader.results, std::vector<int>{0});

    // The stream must still be open before each remaining gate, including the last, and close only
    // after task 119 has finished.
    for (int id = 1; id < 120; ++id) {
        EXPECT_FALSE(reader.closed) << id;
        gates[id]->open();
        letTheReaderRun();
    }
    EXPECT_EQ(flight.mostInFlight, 50);
    EXPECT_EQ(reader.results.size(), 120u);
    std::vector<int> inListOrder(120);
    for (int id = 0; id < 120; ++id) inListOrder[id] = id;
    EXPECT_EQ(flight.started, inListOrder);
    EXPECT_TRUE(reader.closed);
    EXPECT_EQ(pool.running(), 0);
}

TEST(BoundedTaskPoolTest, TheLimitIsAParameter) {
    std::vector<std::unique_ptr<Gate>> gates;
    Flight flight;
    Pool pool(2);
    pool.start(gatedTasks(gates, flight, 5));
    Reader reader;
    auto reading = readAll(&pool, &reader);
    EXPECT_EQ(flight.started.size(), 2u);
    // Opening in id order keeps every step valid: gate 0 starts task 2, gate 1 starts task 3 and
    // gate 2 starts task 4, so each gate has its task waiting when its turn comes.
    for (const auto& gate : gates) gate->open();
    letTheReaderRun();
    EXPECT_EQ(flight.mostInFlight, 2);
    EXPECT_EQ(reader.results, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(reader.closed);
}

TEST(BoundedTaskPoolTest, ResultsComeInTheOrderTheTasksFinish) {
    std::vector<std::unique_ptr<Gate>> gates;
    Flight flight;
    Pool pool;
    pool.start(gatedTasks(gates, flight, 3));
    Reader reader;
    auto reading = readAll(&pool, &reader);
    EXPECT_EQ(flight.started.size(), 3u);

    gates[2]->open();
    gates[0]->open();
    letTheReaderRun();
    EXPECT_FALSE(reader.closed);
    gates[1]->open();
    letTheReaderRun();
    EXPECT_EQ(reader.results, (std::vector<int>{2, 0, 1}));
    EXPECT_TRUE(reader.closed);
}

TEST(BoundedTaskPoolTest, ResultsWaitForAReaderThatComesLate) {
    std::vector<std::unique_ptr<Gate>> gates;
    Flight flight;
    Pool pool;
    pool.start(gatedTasks(gates, flight, 2));
    // Both tasks finish before anyone reads. The pool keeps their results in finishing order, and
    // the reader then takes them all without the event loop having to run.
    gates[1]->open();
    gates[0]->open();
    EXPECT_TRUE(pool.closed());
    Reader reader;
    auto reading = readAll(&pool, &reader);
    EXPECT_EQ(reader.results, (std::vector<int>{1, 0}));
    EXPECT_TRUE(reader.closed);
}

TEST(BoundedTaskPoolTest, AThrowingTaskIsLoggedAndSkippedAndThePoolGoesOn) {
    std::vector<LogRecord> warnings;
    // The listener refers to the local vector, so the previous one has to be put back before this
    // test returns.
    const LogListener previous = setLogListener([&warnings](const LogRecord& record) {
        if (record.level == LogLevel::warning) warnings.push_back(record);
    });

    std::vector<std::unique_ptr<Gate>> gates;
    Flight flight;
    Gate failing;
    // One worker only: the failure must not end the worker that still has tasks to take.
    Pool pool(1);
    std::vector<Pool::TaskFunction> tasks = gatedTasks(gates, flight, 1);
    tasks.push_back([gate = &failing] { return throwingTask(gate); });
    // This lambda has no co_await or co_return and so is no coroutine: it throws from the call
    // itself, before any task exists. The pool must survive that as well as a failure inside a
    // task.
    tasks.push_back([]() -> QCoro::Task<int> { throw std::logic_error("no task to give"); });
    // A second call numbers from 0 again, so the last task also returns 0 and waits on gates[1].
    // That is why the expected results are 0 and 0.
    std::vector<Pool::TaskFunction> more = gatedTasks(gates, flight, 1);
    tasks.push_back(std::move(more.front()));
    pool.start(std::move(tasks));
    Reader reader;
    auto reading = readAll(&pool, &reader);

    gates[0]->open();
    // The single worker logs this failure, then the one of the next task, which throws at once,
    // and stops at gates[1]. The stream is therefore still open.
    failing.open();
    letTheReaderRun();
    EXPECT_FALSE(reader.closed);
    gates[1]->open();
    letTheReaderRun();
    EXPECT_EQ(reader.results, (std::vector<int>{0, 0}));
    EXPECT_TRUE(reader.closed);

    // Restored before the ASSERT, which would leave the test early on failure.
    setLogListener(previous);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].loggerName, QStringLiteral("BoundedTaskPool"));
    EXPECT_EQ(warnings[0].error, QStringLiteral("disk full"));
    EXPECT_EQ(warnings[1].error, QStringLiteral("no task to give"));
}

TEST(BoundedTaskPoolTest, APoolOfOnlyFailingTasksStillCloses) {
    const LogListener previous = setLogListener({});
    Gate failing;
    Pool pool;
    // Both tasks wait on the same gate, so one open() makes both fail.
    pool.start({[gate = &failing] { return throwingTask(gate); },
                [gate = &failing] { return throwingTask(gate); }});
    Reader reader;
    auto reading = readAll(&pool, &reader);
    failing.open();
    letTheReaderRun();
    setLogListener(previous);
    EXPECT_TRUE(reader.results.empty());
    EXPECT_TRUE(reader.closed);
}

TEST(BoundedTaskPoolTest, AnEmptyPoolClosesAtOnce) {
    Pool pool;
    pool.start({});
    Reader reader;
    auto reading = readAll(&pool, &reader);
    // No event loop has run here, so the reader reached the end of the stream within its first
    // call.
    EXPECT_TRUE(reader.closed);
    EXPECT_TRUE(reader.results.empty());
    EXPECT_EQ(pool.running(), 0);
}

TEST(BoundedTaskPoolTest, StopClosesTheStreamWhenTheFirstWorkerFinishes) {
    std::vector<std::unique_ptr<Gate>> gates;
    Flight flight;
    Pool pool;
    pool.start(gatedTasks(gates, flight, 3));
    Reader reader;
    auto reading = readAll(&pool, &reader);
    // With all three tasks already running and none queued, stop() alone does not close the
    // stream. The first worker to finish still delivers its result, 1, and then closes it.
    pool.stop();
    EXPECT_FALSE(reader.closed);

    gates[1]->open();
    letTheReaderRun();
    EXPECT_EQ(reader.results, std::vector<int>{1});
    EXPECT_TRUE(reader.closed);
    // These tasks run to their end, as inFlight shows, but their results come after the close and
    // never reach the reader.
    gates[0]->open();
    gates[2]->open();
    letTheReaderRun();
    EXPECT_EQ(reader.results, std::vector<int>{1});
    EXPECT_EQ(flight.inFlight, 0);
}

TEST(BoundedTaskPoolTest, AfterStopTheWorkersStillDrainTheQueue) {
    std::vector<std::unique_ptr<Gate>> gates;
    Flight flight;
    Pool pool(2);
    pool.start(gatedTasks(gates, flight, 4));
    Reader reader;
    auto reading = readAll(&pool, &reader);
    pool.stop();

    // Both workers are free now, yet neither ends while tasks are queued: they take tasks 2 and 3
    // despite the stop. Gate 2 then lets the first worker run out of work, which closes the
    // stream, so the result of task 3 is lost.
    gates[0]->open();
    gates[1]->open();
    letTheReaderRun();
    EXPECT_EQ(flight.started, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(reader.closed);
    gates[2]->open();
    letTheReaderRun();
    EXPECT_TRUE(reader.closed);
    gates[3]->open();
    letTheReaderRun();
    EXPECT_EQ(reader.results, (std::vector<int>{0, 1, 2}));
}

TEST(BoundedTaskPoolTest, TasksOutliveTheirPool) {
    std::vector<std::unique_ptr<Gate>> gates;
    Flight flight;
    auto pool = std::make_unique<Pool>();
    pool->start(gatedTasks(gates, flight, 2));
    // The pool goes away while both tasks wait at their gates. Opening the gates afterwards must
    // still bring them to their end, so what they and their workers use may not belong to the pool
    // object alone.
    pool.reset();
    for (const auto& gate : gates) gate->open();
    EXPECT_EQ(flight.inFlight, 0);
}

}  // namespace
}  // namespace quendrel
