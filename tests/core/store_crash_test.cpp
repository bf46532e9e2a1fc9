/*
 * Kills a writer process with SIGKILL while it is still working, then checks that the store it
 * leaves behind holds the writes it had reported on standard output. The last number read from the
 * pipe sets how far those checks go.
 */
#include <csignal>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/store/persistence_service.h"
#include "core/store/preferences_store.h"

namespace quendrel {
namespace {

TEST(StoreCrash, KilledWriterLeavesEveryCommittedWrite) {
    QTemporaryDir dir;
    QProcess writer;
    writer.start(QStringLiteral(STORE_WRITER_PATH), {dir.path()});
    ASSERT_TRUE(writer.waitForStarted(10000));

    QByteArray output;
    int lastCommitted = -1;
    while (lastCommitted < 400 && writer.waitForReadyRead(20000)) {
        output += writer.readAllStandardOutput();
        const QList<QByteArray> lines = output.split('\n');
        // With 12, 13 and a cut-off 1 received, the search starts at index 1 and takes 13.
        for (qsizetype i = lines.size() - 2; i >= 0; --i) {  // the last piece may be cut short
            if (!lines[i].isEmpty()) {
                lastCommitted = lines[i].toInt();
                break;
            }
        }
    }
    ASSERT_GE(lastCommitted, 400) << writer.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(10000));

    auto store = PreferencesStore::open(dir.filePath(QLatin1String(PersistenceService::fileName)));
    for (int i = 0; i <= lastCommitted; ++i) {
        if (i % 10 == 0) continue;
        ASSERT_EQ(store->getInt(QStringLiteral("burst_%1").arg(i)), i) << "write " << i;
    }
    const auto history = store->readList(QStringLiteral("files"));
    // For a last number of 400, the multiples of ten from 0 make 41 entries. More are accepted,
    // since the writer ran on until the kill.
    EXPECT_GE(static_cast<int>(history.size()), lastCommitted / 10 + 1);
    EXPECT_TRUE(store->contains(QStringLiteral("fingerprint")));
}

}  // namespace
}  // namespace quendrel
