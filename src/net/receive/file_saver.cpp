#include "net/receive/file_saver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <qcoro/qcorotimer.h>

#include "core/log/logger.h"
#include "core/util/monotonic_clock.h"

namespace quendrel {

namespace {

const Logger logger{QStringLiteral("FileSaver")};

constexpr qint64 progressIntervalMs = 100;

// The parts between "/" and "\", empty ones kept. Every received file's name is split so.
QStringList splitOnSeparators(const QString& name) {
    QStringList parts;
    qsizetype from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'/' || name[i] == u'\\') {
            parts.append(name.mid(from, i - from));
            from = i + 1;
        }
    }
    parts.append(name.mid(from));
    return parts;
}

// A tab or line break in a file name is legal here, but it breaks every list
// and script that shows the name, and other systems refuse it.
bool isControlCharacter(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

// An extension longer than this is taken for part of the name: cutting a
// long name keeps the extension, and no real one comes near it.
constexpr qsizetype maxExtensionBytes = 32;

qsizetype utf8Size(const QString& text) {
    return text.toUtf8().size();
}

// The longest start of `text` whose UTF-8 form fits `maxBytes`, never
// splitting a character.
QString cutToBytes(const QString& text, qsizetype maxBytes) {
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const char16_t u = text[end].unicode();
        const qsizetype size = pair ? 4 : (u < 0x80 ? 1 : (u < 0x800 ? 2 : 3));
        if (bytes + size > maxBytes) break;
        bytes += size;
        end += units;
    }
    return text.left(end);
}

// The marks that change how the characters around them are ordered on the
// screen (embeddings, overrides, isolates and the invisible direction marks),
// and the characters of no width (spaces, joiners, the byte order mark): with
// either, a name can look like another one than it is.
bool isInvisibleMark(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061c || u == 0x180e || (u >= 0x200b && u <= 0x200f) ||
           (u >= 0x202a && u <= 0x202e) || (u >= 0x2060 && u <= 0x2064) ||
           (u >= 0x2066 && u <= 0x2069) || u == 0xfeff;
}

bool isDrive(const QString& part) {
    return part.size() == 2 && part[1] == u':' && part[0].isLetter() && part[0].unicode() < 0x80;
}

QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool isInside(const QString& canonicalPath, const QString& canonicalRoot) {
    if (canonicalPath == canonicalRoot) return true;
    const QString prefix = canonicalRoot.endsWith(u'/') ? canonicalRoot : canonicalRoot + u'/';
    return canonicalPath.startsWith(prefix);
}

// With `withParents`, the missing folders above it too.
void createFolder(const QString& folder, bool withParents) {
    const std::filesystem::path path = QFileInfo(folder).filesystemAbsoluteFilePath();
    std::error_code error;
    if (withParents) {
        std::filesystem::create_directories(path, error);
    } else {
        std::filesystem::create_directory(path, error);
    }
    if (error) {
        throw FileSaverError(QStringLiteral("Could not create folder %1: %2")
                                 .arg(folder, QString::fromStdString(error.message())),
                             receiveFailureOfErrno(error.value()));
    }
}

// Creates the sub-folders one at a time, checking each before going deeper,
// so that a symbolic link out of the receive folder is refused before
// anything is created behind it. The folders it creates are added to
// `created`; when it fails it removes them again.
QString createSubFolders(const QString& folder, const QStringList& subFolders,
                         QStringList& created) {
    createFolder(folder, true);
    if (subFolders.isEmpty()) return folder;
    const QString root = QFileInfo(folder).canonicalFilePath();
    QString current = folder;
    QStringList made;
    try {
        for (const QString& part : subFolders) {
            current = joinPath(current, part);
            const bool existed = QFileInfo(current).isDir();
            createFolder(current, false);
            if (!existed) made.append(current);
            const QString canonical = QFileInfo(current).canonicalFilePath();
            if (canonical.isEmpty() || !isInside(canonical, root)) {
                throw FileSaverError(
                    QStringLiteral("Folder %1 leads outside the receive folder").arg(current));
            }
        }
    } catch (...) {
        removeCreatedFolders(made);
        throw;
    }
    created += made;
    return current;
}

// The temporary file of a write, in the hidden folder of its destination's folder: the
// random number in base 36 makes each its own.
QString temporaryPathFor(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : path.left(slash);
    QString name = QString::number(QRandomGenerator::global()->generate64(), 36);
    name.append(QLatin1String(".part"));
    return joinPath(joinPath(folder, QLatin1String(temporaryFolderName)), name);
}

QString parentOf(const QString& path) {
    return path.left(path.lastIndexOf(u'/'));
}

// The free names handed out and not yet written or given up. Everything
// runs on the one event loop, so a plain set is enough.
QSet<QString>& claimedPaths() {
    static QSet<QString> claimed;
    return claimed;
}

// The writes still running, by their temporary file's name (its random part makes it its
// own; a path would cost a look at the disk per received file): the sweep for leftovers must
// not take one from under its job, and the program's end discards them all.
QHash<QString, FileWriteJob*>& runningWrites() {
    static QHash<QString, FileWriteJob*> running;
    return running;
}

// Folders and files the sweep for leftovers looks at before it lets the
// event loop run again.
constexpr int sweepEntriesPerTurn = 512;

// One look that sees a link, broken or not, without following it.
bool nothingAt(const QString& path) {
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0;
}

QString errorText(int errorNumber) {
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

bool isFree(const QString& path) {
    return !claimedPaths().contains(path) && nothingAt(path);
}

}  // namespace

FileSaverError::FileSaverError(const QString& message, ReceiveFailure cause)
    : std::runtime_error(message.toStdString()), m_cause(cause) {}

void checkOfferedNameBounds(const QString& name) {
    if (name.size() > maxOfferedNameLength) {
        throw FileSaverError(
            QStringLiteral("The name is longer than %1 characters").arg(maxOfferedNameLength));
    }
    const qsizetype separators = name.count(u'/') + name.count(u'\\');
    // Empty parts are dropped; only the parts that make folders count.
    if (separators >= maxOfferedNameDepth) {
        qsizetype parts = 0;
        for (const QString& part : splitOnSeparators(name)) {
            if (!part.isEmpty() && part != u"." && part != u"..") ++parts;
        }
        if (parts > maxOfferedNameDepth) {
            throw FileSaverError(QStringLiteral("The name is nested deeper than %1 folders")
                                     .arg(maxOfferedNameDepth - 1));
        }
    }
}

QString fitNamePart(const QString& part, qsizetype maxBytes) {
    if (utf8Size(part) <= maxBytes) return part;
    const qsizetype dot = part.lastIndexOf(u'.');
    const QString extension = dot > 0 ? part.mid(dot) : QString();
    const qsizetype extensionBytes = utf8Size(extension);
    if (extension.isEmpty() || extensionBytes > maxExtensionBytes || extensionBytes >= maxBytes) {
        return cutToBytes(part, maxBytes);
    }
    return cutToBytes(part.left(dot), maxBytes - extensionBytes) + extension;
}

QStringList safeNameParts(const QString& name) {
    checkOfferedNameBounds(name);
    QString visible = name;
    visible.removeIf(isInvisibleMark);
    for (QChar& c : visible) {
        if (isControlCharacter(c)) c = u'_';
    }
    QStringList parts;
    for (const QString& part : splitOnSeparators(visible)) {
        if (part.isEmpty() || part == u"." || part == u".." || isDrive(part)) continue;
        // The folder of the temporary files is never reached by a received name (in any case,
        // for the file systems that ignore it), so the sweep for leftovers finds only those.
        if (part.compare(QLatin1String(temporaryFolderName), Qt::CaseInsensitive) == 0) {
            parts.append(u'_' + part);
            continue;
        }
        parts.append(fitNamePart(part));
    }
    if (parts.isEmpty()) parts.append(QString::fromLatin1(fallbackFileName));
    return parts;
}

QString safeOfferedName(const QString& name) {
    return safeNameParts(name).join(u'/');
}

namespace {

// offeredNameExists below the folder whose real path is `root`.
bool existsBelow(const QString& folder, const QString& root, const QString& offeredName) {
    QStringList parts;
    try {
        parts = safeNameParts(offeredName);
    } catch (const FileSaverError&) {
        return false;
    }
    QString current = folder;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        current = joinPath(current, parts[i]);
        // A folder that is not there yet, or one the writing would refuse.
        const QString canonical = QFileInfo(current).canonicalFilePath();
        if (canonical.isEmpty() || !isInside(canonical, root)) return false;
    }
    // A link counts, broken or not.
    return !nothingAt(joinPath(current, parts.last()));
}

}  // namespace

bool offeredNameExists(const QString& folder, const QString& offeredName) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty()) return false;
    return existsBelow(folder, root, offeredName);
}

QStringList existingOfferedNames(const QString& folder, const QStringList& offeredNames) {
    QStringList existing;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty()) return existing;
    for (const QString& name : offeredNames) {
        if (existsBelow(folder, root, name)) existing.append(name);
    }
    return existing;
}

void removeCreatedFolders(const QStringList& created) {
    for (auto it = created.crbegin(); it != created.crend(); ++it) {
        std::error_code error;
        // Only an empty folder goes; anything else leaves it as it is.
        std::filesystem::remove(QFileInfo(*it).filesystemAbsoluteFilePath(), error);
        if (!error) continue;
        if (QFileInfo(*it).isDir() && !QDir(*it).isEmpty()) continue;
        logger.fine(QStringLiteral("Could not remove folder %1: %2")
                        .arg(*it, QString::fromStdString(error.message())));
    }
}

namespace {

QString claimFreePath(const QString& folder, const QString& name, const QSet<QString>& taken = {}) {
    for (int i = 1;; ++i) {
        const QString candidate = joinPath(folder, i == 1 ? name : numberedFileName(name, i));
        if (isFree(candidate) && !taken.contains(candidate)) {
            claimedPaths().insert(candidate);
            return candidate;
        }
    }
}

}  // namespace

QString resolveDestinationPath(const QString& desiredName, bool overwrite, const QString& folder,
                               QStringList* created) {
    QStringList parts = safeNameParts(desiredName);
    const QString fileName = parts.takeLast();
    QStringList made;
    const QString fileFolder = createSubFolders(folder, parts, made);
    if (created) *created += made;
    if (overwrite) return joinPath(fileFolder, fileName);
    return claimFreePath(fileFolder, fileName);
}

QString findFreePath(const QString& folder, const QString& name, const QSet<QString>& taken) {
    createFolder(folder, true);
    return claimFreePath(folder, name, taken);
}

void releaseClaim(const QString& path) {
    claimedPaths().remove(path);
}

QString numberedFileName(const QString& name, int number) {
    static const QRegularExpression numberPattern(QStringLiteral("^(.*)(?:-(\\d+))$"));
    const qsizetype dot = name.lastIndexOf(u'.');
    QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    const QRegularExpressionMatch match = numberPattern.match(base);
    if (match.hasMatch()) base = match.captured(1);
    const QString counter = u'-' + QString::number(number);
    const QString suffix = extension.isEmpty() ? counter : counter + u'.' + extension;
    const qsizetype room = maxNamePartBytes - utf8Size(suffix);
    if (room < 0) {
        // Only an extension too long to be one: the number goes at the end.
        return cutToBytes(name, maxNamePartBytes - utf8Size(counter)) + counter;
    }
    return cutToBytes(base, room) + suffix;
}

bool isTemporaryFileName(const QString& fileName) {
    // A random 64-bit number in base 36, then ".part".
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-z]{1,13}\\.part$"));
    return pattern.match(fileName).hasMatch();
}

namespace {

// Removes the leftovers in one folder of temporary files, and the folder when nothing else is
// in it. Only regular files of the temporary form go; nothing below the folder is looked at.
void sweepTemporaryFolder(const QString& folder, QStringList& removed) {
    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::NoSymLinks;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(filters)) {
        const QString path = entry.absoluteFilePath();
        const QFileInfo now(path);
        if (!now.isFile() || now.isSymLink() || !isTemporaryFileName(entry.fileName()) ||
            runningWrites().contains(entry.fileName())) {
            continue;
        }
        QFile file(path);
        if (file.remove()) {
            logger.info(QStringLiteral("Removed leftover temporary file %1").arg(path));
            removed.append(path);
        } else {
            logger.warning(QStringLiteral("Could not remove leftover temporary file %1").arg(path),
                           file.errorString());
        }
    }
    // Only an empty folder goes.
    ::rmdir(QFile::encodeName(folder).constData());
}

}  // namespace

QCoro::Task<QStringList> removeLeftoverTemporaryFiles(QString folder) {
    QStringList removed;
    // An empty or relative setting would make the sweep run through the working folder.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) co_return removed;
    // The folder itself may be a link: the writes go where it leads.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir()) co_return removed;
    // No link is listed, so the walk never leaves the folder; it goes as deep as a
    // received name can, and no deeper. Files are only ever removed from the folders of
    // temporary files, which no received name reaches.
    const QDir::Filters filters =
        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks;
    const QString ownFolder = QLatin1String(temporaryFolderName);
    std::vector<std::pair<QString, qsizetype>> pending{{root, 0}};
    int seen = 0;
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        for (const QFileInfo& entry : QDir(current).entryInfoList(filters)) {
            if (++seen % sweepEntriesPerTurn == 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            // Checked again now: the event loop may have run since the folder was listed.
            const QFileInfo now(entry.absoluteFilePath());
            if (!now.isDir() || now.isSymLink()) continue;
            if (entry.fileName() == ownFolder) {
                sweepTemporaryFolder(entry.absoluteFilePath(), removed);
            } else if (depth + 1 < maxOfferedNameDepth) {
                pending.emplace_back(entry.absoluteFilePath(), depth + 1);
            }
        }
    }
    co_return removed;
}

void discardRunningWrites() {
    // Aborting a job takes it out of the table.
    const QList<FileWriteJob*> running = runningWrites().values();
    for (FileWriteJob* job : running) {
        job->abort(QStringLiteral("The program is ending"));
    }
}

QString relativeToUploadDir(const QString& path, const QString& folder) {
    const QString prefix = folder + QDir::separator();
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

FileWriteJob::FileWriteJob(QString path, ProgressCallback onProgress, Destination destination,
                           Clock clock)
    : m_path(std::move(path)),
      m_onProgress(std::move(onProgress)),
      m_destination(destination),
      m_clock(clock ? std::move(clock) : Clock(monotonicMs)) {
    // The file is written through its descriptor, without a buffer (a failing write shows in
    // the write that failed) and without the checks a QFile makes, which cost a small file
    // more than its bytes do.
    m_temporaryPath = temporaryPathFor(m_path);
    m_temporaryNative = QFile::encodeName(m_temporaryPath);
    m_temporaryFolder = QFile::encodeName(parentOf(m_temporaryPath));
    if (const int errorNumber = enterTemporaryFolder(); errorNumber != 0) {
        const QString error = QStringLiteral("Could not create %1: %2")
                                  .arg(parentOf(m_temporaryPath), errorText(errorNumber));
        end();
        throw FileSaverError(error, receiveFailureOfErrno(errorNumber));
    }
    m_fd = ::open(m_temporaryNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        // Read before anything else can change it.
        const int errorNumber = errno;
        const QString error =
            QStringLiteral("Could not create %1: %2").arg(m_temporaryPath, errorText(errorNumber));
        end();
        leaveTemporaryFolder();
        throw FileSaverError(error, receiveFailureOfErrno(errorNumber));
    }
    m_temporaryName = m_temporaryPath.mid(m_temporaryPath.lastIndexOf(u'/') + 1);
    runningWrites().insert(m_temporaryName, this);
    m_lastReport = m_clock();
}

int FileWriteJob::enterTemporaryFolder() const {
    const char* const folder = m_temporaryFolder.constData();
    if (::mkdir(folder, 0777) != 0 && errno != EEXIST) return errno;
    // Whatever else stands there (a link, a file) is not the program's: the writes stay out.
    struct stat info;
    if (::lstat(folder, &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

void FileWriteJob::leaveTemporaryFolder() const {
    // It goes with its last file; while other writes use it, this fails and it stays.
    ::rmdir(m_temporaryFolder.constData());
}

FileWriteJob::~FileWriteJob() {
    abort(QStringLiteral("The upload did not complete"));
}

void FileWriteJob::write(QByteArrayView chunk) {
    if (m_ended) throw FileSaverError(QStringLiteral("The file has already been closed"));
    const char* data = chunk.data();
    qsizetype left = chunk.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            const int errorNumber = errno;
            fail(QStringLiteral("Could not write %1: %2").arg(m_path, errorText(errorNumber)),
                 errorNumber);
        }
        data += written;
        left -= written;
    }
    m_count += chunk.size();
    const qint64 now = m_clock();
    if (now - m_lastReport >= progressIntervalMs) {
        m_lastReport = now;
        if (m_onProgress) m_onProgress(m_count);
    }
}

void FileWriteJob::finish() {
    if (m_ended) throw FileSaverError(QStringLiteral("The file has already been closed"));
    // A file system may report a failed write only when the file closes.
    const int closed = ::close(std::exchange(m_fd, -1));
    if (closed != 0 && errno != EINTR) {
        const int errorNumber = errno;
        fail(QStringLiteral("Could not write %1: %2").arg(m_path, errorText(errorNumber)),
             errorNumber);
    }
    moveIntoPlace();
    end();
    leaveTemporaryFolder();
    if (m_onProgress) m_onProgress(m_count);
}

void FileWriteJob::moveIntoPlace() {
    const char* const from = m_temporaryNative.constData();
    if (m_destination == Destination::replace) {
        // Replaces an existing file in one step; a symbolic link at the
        // destination is replaced, not followed.
        if (::rename(from, QFile::encodeName(m_path).constData()) != 0) {
            const int errorNumber = errno;
            fail(QStringLiteral("Could not write %1: %2").arg(m_path, errorText(errorNumber)),
                 errorNumber);
        }
        return;
    }
    // A claimed name: whatever another program put there meanwhile stays,
    // and the file takes the next free name instead.
    const qsizetype slash = m_path.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : m_path.left(slash);
    const QString name = m_path.mid(slash + 1);
    for (;;) {
        const QByteArray to = QFile::encodeName(m_path);
        int error = 0;
        if (::renameat2(AT_FDCWD, from, AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
            error = errno;
        }
        if (error == EINVAL || error == ENOSYS) {
            // A file system that cannot refuse to replace: the name is
            // checked just before, which leaves only a tiny window.
            if (!nothingAt(m_path)) {
                error = EEXIST;
            } else {
                error = ::rename(from, to.constData()) == 0 ? 0 : errno;
            }
        }
        if (error == 0) return;
        if (error != EEXIST) {
            fail(QStringLiteral("Could not write %1: %2").arg(m_path, errorText(error)), error);
        }
        releaseClaim(m_path);
        m_path = claimFreePath(folder, name);
    }
}

void FileWriteJob::end() {
    m_ended = true;
    runningWrites().remove(m_temporaryName);
    if (m_destination == Destination::claimed) releaseClaim(m_path);
}

void FileWriteJob::abort(const QString& error) {
    if (m_ended) return;
    end();
    logger.fine(QStringLiteral("Discarding %1: %2").arg(m_path, error));
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    removeTemporaryFile();
    leaveTemporaryFolder();
}

void FileWriteJob::fail(const QString& error, int errorNumber) {
    abort(error);
    throw FileSaverError(error, receiveFailureOfErrno(errorNumber));
}

void FileWriteJob::removeTemporaryFile() const {
    if (::unlink(m_temporaryNative.constData()) != 0 && errno != ENOENT) {
        logger.warning(QStringLiteral("Could not delete file"), errorText(errno));
    }
}

namespace {

// A stream that runs past the expected size fails at once, so it never fills the disk.
void checkSize(qint64 written, qint64 expected, bool complete) {
    if (written > expected) {
        throw FileSaverError(QStringLiteral("More than the offered %1 bytes arrived").arg(expected),
                             ReceiveFailure::sizeMismatch);
    }
    if (complete && written != expected) {
        throw FileSaverError(
            QStringLiteral("%1 of the offered %2 bytes arrived").arg(written).arg(expected),
            ReceiveFailure::sizeMismatch);
    }
}

}  // namespace

QCoro::Task<QString> saveStreamToFile(QString path, FileWriteJob::ProgressCallback onProgress,
                                      ChunkSource stream, Destination destination,
                                      std::optional<qint64> expectedSize) {
    FileWriteJob job(std::move(path), std::move(onProgress), destination);
    try {
        while (std::optional<QByteArray> chunk = co_await stream()) {
            if (expectedSize) checkSize(job.bytesWritten() + chunk->size(), *expectedSize, false);
            job.write(*chunk);
        }
        if (expectedSize) checkSize(job.bytesWritten(), *expectedSize, true);
        job.finish();
        co_return job.path();
    } catch (const std::exception& error) {
        job.abort(QString::fromUtf8(error.what()));
        throw;
    }
}

}  // namespace quendrel
