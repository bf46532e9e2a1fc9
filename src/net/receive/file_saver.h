#pragma once

#include <functional>
#include <optional>
#include <stdexcept>

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "net/receive/receive_failure.h"

namespace quendrel {

// A received name that cannot be used, a folder or file that cannot be
// created, or a write that failed. The message carries the file system's text,
// the cause what the person is told.
class FileSaverError : public std::runtime_error {
public:
    explicit FileSaverError(const QString& message,
                            ReceiveFailure cause = ReceiveFailure::notSaved);
    QString message() const { return QString::fromStdString(what()); }
    ReceiveFailure cause() const { return m_cause; }

private:
    ReceiveFailure m_cause;
};

// Stands in for an offered name that has no usable part left (only "..", a
// root or a drive): the file still gets written, under a plain name.
inline constexpr const char* fallbackFileName = "file";

// An offered name may be this long, in UTF-16 code units: a path of that
// many characters stays within what file systems take, and no folder a
// person sends comes near it.
inline constexpr qsizetype maxOfferedNameLength = 1024;
// An offered name may have this many parts (sub-folders and the file):
// deep enough for any folder tree a person sends, and each level costs a
// folder created and checked.
inline constexpr qsizetype maxOfferedNameDepth = 32;

// The longest file or folder name, in bytes of its UTF-8 form, that the
// common file systems take.
inline constexpr qsizetype maxNamePartBytes = 255;

// Throws FileSaverError when the offered name is longer or deeper than the
// bounds above.
void checkOfferedNameBounds(const QString& name);

// `part` cut to at most `maxBytes` bytes of UTF-8, never inside a
// character: the text before the extension is shortened and the extension
// kept (unless it is too long to be one).
QString fitNamePart(const QString& part, qsizetype maxBytes = maxNamePartBytes);

// The parts of an offered name that may be used below the receive folder: it
// is split on "/" and "\" alike (a Windows peer sends backslashes, and one in
// a file name here would be a surprise), and empty parts, ".", "..", and
// drives ("C:") are dropped. The marks that reorder text direction and the
// characters of no width are dropped too, so that a name cannot show another
// extension or name than it has; a part named as the folder of temporary
// files gets a "_" before it.
// Control characters become "_" and a part too long for the file system is
// shortened (fitNamePart), so that any name a peer can offer lands. The
// last part is the file name, the others are sub-folders. Throws
// FileSaverError for a name beyond the bounds.
QStringList safeNameParts(const QString& name);
// The safe parts joined by "/": the name the file is written under.
QString safeOfferedName(const QString& name);

// Whether a file of the offered name is already in the folder, the name read
// as the writing reads it: a name that is refused, or whose sub-folders lead
// outside the folder through a link, names nothing there.
bool offeredNameExists(const QString& folder, const QString& offeredName);
// The offered names, in their order, for which offeredNameExists: the folder's real path is
// looked up once for all of them.
QStringList existingOfferedNames(const QString& folder, const QStringList& offeredNames);

// The path a received file is written to below `folder`, creating the
// sub-folders that the name carries. A sub-folder that leads outside the
// folder (through a symbolic link) is refused. With overwrite the path may
// name an existing file, which the writing replaces; without, the path is a
// freshly claimed free name (see findFreePath). The sub-folders it created
// are added to `created` (when given), outermost first: those of a file that
// then fails are to be removed (removeCreatedFolders). When it fails itself
// it removes the ones it made.
QString resolveDestinationPath(const QString& desiredName, bool overwrite, const QString& folder,
                               QStringList* created = nullptr);
// Removes the folders, innermost first, that are empty: a folder that
// another file was written into meanwhile stays.
void removeCreatedFolders(const QStringList& created);

// Creates `folder` and claims in it the first free name among `name`,
// numberedFileName(name, 2), numberedFileName(name, 3), …: a name is free
// when nothing is there and no other write of this program has claimed it,
// so that two claims never get the same path. Nothing is created: the claim
// is meant for a FileWriteJob with Destination::claimed, which releases it
// when it ends (releaseClaim releases one that no job took over). The paths in
// `taken` count as not free either.
QString findFreePath(const QString& folder, const QString& name, const QSet<QString>& taken = {});
void releaseClaim(const QString& path);

// "photo-7.JPG", 2 → "photo-2.jpg": counts from the name without its own
// trailing number; the extension is lower-cased. A name that the number
// would push past maxNamePartBytes loses the end of its base instead.
QString numberedFileName(const QString& name, int number);

// The hidden folder, beside the files being received, that holds their
// temporary files: on the same file system as the destination, so that the
// finished file moves into place in one step, and out of reach of every
// received name (safeNameParts), so that nothing received is ever taken for
// a temporary file. It is there only while writes use it.
inline constexpr const char* temporaryFolderName = ".quendrel-partial";

// Whether `fileName` has the form of a write's temporary file
// ("<random>.part", inside a folder of temporary files).
bool isTemporaryFileName(const QString& fileName);

// Removes the temporary files that writes cut short by a crash or a kill left
// in the folders of temporary files of `folder` and its sub-folders, except
// those of writes still running, and logs each one; returns their paths.
// Nothing outside those folders is touched, nor anything there that does not
// have the temporary form. Links are neither followed nor removed. Lets the
// event loop run now and then, so a large folder does not freeze the window.
QCoro::Task<QStringList> removeLeftoverTemporaryFiles(QString folder);

// Aborts every write still running, so their temporary files go: for the
// program's end, after which nothing would resume them.
void discardRunningWrites();

// The name kept in the received-files history: the path relative to
// `folder` when it lies below it (platform separator), else the path itself.
QString relativeToUploadDir(const QString& path, const QString& folder);

// What the destination of a job is: a path whose file the finished job may
// replace (an original being overwritten), or a free name that findFreePath
// claimed. A claimed name is never written over: when another program has
// put a file there meanwhile, the job moves on to the next free name.
enum class Destination { replace, claimed };

// Writes one received file as its chunks arrive. The bytes go to a temporary
// file in the folder of temporary files beside the destination
// (temporaryFolderName), which replaces the destination only
// when finish() succeeds, so a broken upload never leaves a partial file and
// never damages the file it would have overwritten. Progress (bytes so far)
// is reported at most once per 100 ms while writing, and once at the end.
class FileWriteJob {
public:
    using ProgressCallback = std::function<void(qint64 bytesWritten)>;
    // Milliseconds on a monotonic clock; injectable so tests need no waiting.
    using Clock = std::function<qint64()>;

    // Throws FileSaverError when the temporary file cannot be created.
    FileWriteJob(QString path, ProgressCallback onProgress,
                 Destination destination = Destination::replace, Clock clock = {});
    ~FileWriteJob();  // a job that was not finished is aborted

    FileWriteJob(const FileWriteJob&) = delete;
    FileWriteJob& operator=(const FileWriteJob&) = delete;

    // Throw FileSaverError when writing fails; the job is then aborted.
    void write(QByteArrayView chunk);
    void finish();

    // Discards what was written. Does nothing once the job has ended.
    void abort(const QString& error);

    // Where the file is (after finish(), where it ended up).
    const QString& path() const { return m_path; }
    qint64 bytesWritten() const { return m_count; }

private:
    [[noreturn]] void fail(const QString& error, int errorNumber);
    // Creates the folder of temporary files unless it is there; the error number, or 0.
    int enterTemporaryFolder() const;
    void leaveTemporaryFolder() const;
    void removeTemporaryFile() const;
    void moveIntoPlace();
    void end();

    QString m_path;
    ProgressCallback m_onProgress;
    Destination m_destination;
    Clock m_clock;
    int m_fd = -1;  // the temporary file's, while it is open
    QString m_temporaryPath;
    QByteArray m_temporaryNative;
    QByteArray m_temporaryFolder;
    QString m_temporaryName;  // the temporary file's name, while the job runs
    qint64 m_count = 0;
    qint64 m_lastReport = 0;
    bool m_ended = false;
};

// The next chunk of a body, or nothing at its end; it throws when the
// stream breaks off.
using ChunkSource = std::function<QCoro::Task<std::optional<QByteArray>>()>;

// Writes a whole stream through a FileWriteJob and returns where the file
// ended up; fails with the error that stopped the writing, leaving no
// partial file. With `expectedSize`, a stream of any other length fails
// (ReceiveFailure::sizeMismatch): one that runs past it as soon as it does.
QCoro::Task<QString> saveStreamToFile(QString path, FileWriteJob::ProgressCallback onProgress,
                                      ChunkSource stream,
                                      Destination destination = Destination::replace,
                                      std::optional<qint64> expectedSize = std::nullopt);

}  // namespace quendrel
