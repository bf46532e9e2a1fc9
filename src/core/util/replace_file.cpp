/*
 * Writes through QSaveFile, which leaves the target alone until commit(); a failure to open, write
 * or commit throws.
 */
#include "core/util/replace_file.h"

#include <stdexcept>

#include <QSaveFile>

namespace quendrel {

void writeFileReplacing(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error(file.errorString().toStdString());
    }
    if (file.write(bytes) != bytes.size()) {
        // Copied before cancelWriting(), so the exception carries the reason of the failed write.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw std::runtime_error(reason.toStdString());
    }
    if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
}

}  // namespace quendrel
