#pragma once

#include <type_traits>
#include <utility>

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace quendrel {

// An offer of this many files or more has its work per file (the checks of its names, the
// look for the files it would overwrite, the session and the answer built from it) done on a
// worker thread: for 200,000 files that work takes seconds, which the event loop would
// otherwise spend away from the window and the other connections. A smaller offer's work
// takes a few milliseconds and is done in place, where it runs exactly as it always did.
inline constexpr qsizetype offLoopOfferFiles = 1000;

// Runs `work`, which touches no object that lives on the event loop's thread, for an offer
// of `files` files: in place or on a worker thread, as above. It must own what it reads
// (copies, which share their data, not references): the coroutine awaiting it may be gone
// before it ends. What it captures is released on the thread it ran on, so that the freeing
// of a large offer's records is done there too.
template <class Work>
QCoro::Task<std::invoke_result_t<Work&>> runOfferWork(qsizetype files, Work work) {
    if (files < offLoopOfferFiles) co_return work();
    QFuture<std::invoke_result_t<Work&>> running = QtConcurrent::run(std::move(work));
    co_return co_await running;
}

}  // namespace quendrel
