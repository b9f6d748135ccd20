#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>

#include "Vellumark/templates/TemplateLibraryRecords.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"

namespace vm {

// Checks, writes and reads the library's one file form. Holds no state and touches no file.
// `now` is the moment of writing or reading; it defaults to the system time.
namespace TemplateLibraryCodec {

TemplateLibraryResult<void> validateName(const QString& name);
// Every library rule, in order; the first violation found is the error.
TemplateLibraryResult<void> validate(const QList<TemplateFolder>& folders);
// Validates, then writes the current form, pretty-printed with sorted members.
TemplateLibraryResult<QByteArray> encode(const QList<TemplateFolder>& folders,
                                         const QDateTime& now = QDateTime::currentDateTimeUtc());
// Reads the current form or the legacy bare folder list and validates the result. Fails with a
// `TemplateLibraryError` or, for malformed JSON and wrong members, the JSON reader's error.
Result<QList<TemplateFolder>> decode(const QByteArray& bytes,
                                     const QDateTime& now = QDateTime::currentDateTimeUtc());
// `decode` through the general JSON reader alone, without the quick reading of the form this
// program writes: the same result, more slowly.
Result<QList<TemplateFolder>> decodeGenerally(const QByteArray& bytes,
                                              const QDateTime& now = QDateTime::currentDateTimeUtc());

// The date form of the file: UTC, whole seconds, suffix Z.
QString formatDate(const QDateTime& date);
std::optional<QDateTime> parseDate(const QString& text);

}  // namespace TemplateLibraryCodec

// The file form of a library whose text was read back when it was written: the only bytes the
// store writes as the library. Only the encoder makes it; its bytes are put together from the
// folders' texts when they are asked for, on any thread.
class ReadBackLibrary {
public:
    QByteArray bytes() const;

private:
    ReadBackLibrary(QDateTime exportedAt, QList<QByteArray> folderTexts, QList<QByteArray> sources, qsizetype size)
        : m_exportedAt(std::move(exportedAt)),
          m_folderTexts(std::move(folderTexts)),
          m_sources(std::move(sources)),
          m_size(size) {}
    QDateTime m_exportedAt;
    QList<QByteArray> m_folderTexts;
    QList<QByteArray> m_sources;  // the files that texts kept from a reading are parts of
    qsizetype m_size = 0;  // room for the whole file
    friend class TemplateLibraryEncoder;
};

// Writes the file form as `TemplateLibraryCodec::encode` does and reads every folder's text back
// as `decode` reads it, keeping the text of each folder while the folder stays as it was: an edit
// of one folder of a large library writes and reads back that folder alone, and every library
// rule is still checked on the whole library. Not thread-safe; `writeAhead` runs anywhere.
class TemplateLibraryEncoder {
public:
    // What the library rules need of one folder, kept with its text: an edit checks again only
    // the folders it touched, and the rest of the library by these figures.
    struct FolderFacts {
        bool rulesHold = false;  // its own names, previews, items and dates
        qint64 contentBytes = 0;  // names, previews and captured bytes, as the library limit counts them
        qint64 base64Bytes = 0;
        QList<QUuid> templateIDs;
    };
    struct FolderText {
        TemplateFolder folder;
        QByteArray text;
        FolderFacts facts;
        // The bytes of the file `text` is a part of, when it was kept from a reading of the file:
        // `text` does not own its bytes then, and `source` keeps them.
        QByteArray source;
    };
    using FolderTexts = QHash<QUuid, FolderText>;

    Result<ReadBackLibrary> encode(const QList<TemplateFolder>& folders,
                                   const QDateTime& now = QDateTime::currentDateTimeUtc());
    // The texts of folders read back, for a later `adopt`; a folder whose text does not read
    // back is left out, so that `encode` meets it again and reports it.
    static FolderTexts writeAhead(const QList<TemplateFolder>& folders);
    // Keeps texts written ahead, or kept from a reading of the file, where none is kept for the
    // folder yet.
    void adopt(FolderTexts texts);
    // The texts kept, for another encoder to adopt.
    const FolderTexts& keptTexts() const { return m_texts; }
    // How many folder texts were written for this encoder, by `encode` or ahead of it; texts
    // kept from a reading of the file count for nothing.
    qsizetype foldersWritten() const { return m_written; }

private:
    FolderTexts m_texts;
    qsizetype m_written = 0;
};

namespace TemplateLibraryCodec {

// A library read from its file: its folders and, when the file was in the form this program
// writes, each folder's text as the file holds it, for an encoder to keep (`adopt`), so that
// saving the library again writes only the folders that changed.
struct ReadLibrary {
    QList<TemplateFolder> folders;
    TemplateLibraryEncoder::FolderTexts texts;
};
// `decode`, keeping the folders' texts where it can.
Result<ReadLibrary> decodeWithTexts(const QByteArray& bytes, const QDateTime& now = QDateTime::currentDateTimeUtc());

}  // namespace TemplateLibraryCodec

// The JSON reader's and the file system's errors, carried unchanged in the common error.
Error jsonReaderError(const json::JsonError& error);
Error fileSystemError(const FileError& error);

}  // namespace vm
