#pragma once
// Files of checked lines: append-only text files (the logger's journal, the
// monitor's outbox) in which every line ends in the CRC-32 of the rest of
// the line, so that a line torn by the end of a process, or damaged on the
// disk, is recognised and never taken for another.
//
// A torn write is treated one way everywhere: what got through is taken
// back, so the file ends with a whole line; where even that fails, the next
// append begins with a line end, so the torn text stays a line of its own
// that the reader leaves out.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace sonavistor {

// The CRC-32 (IEEE 802.3) of the check digits.
quint32 crc32(QByteArrayView data);

inline constexpr int kCheckDigits = 8;  // lower-case hex

// "BODY 1a2b3c4d\n".
QByteArray checkedLine(QByteArrayView body);
// The body of a line (without its LF) whose check digits are exactly those a
// writer writes; nothing for any other line.
std::optional<QByteArrayView> checkedBody(QByteArrayView line);

// fsync of a folder: a rename or a new file in it survives a power cut.
bool syncFolder(const QString& folder);

class CheckedLineFile {
public:
    explicit CheckedLineFile(QString path);
    ~CheckedLineFile();
    CheckedLineFile(const CheckedLineFile&) = delete;
    CheckedLineFile& operator=(const CheckedLineFile&) = delete;

    const QString& path() const { return path_; }
    // Opens the file for appending, creating it; what it holds stays, but
    // for a torn last line (one without its LF), which is cut off. The
    // error is the system's reason.
    bool open(QString* error);
    bool isOpen() const { return fd_ >= 0; }
    // Appends whole lines, each ending in LF: all or nothing.
    bool append(QByteArrayView lines, QString* error);
    // Writes what was appended through to the disk.
    bool sync(QString* error);
    // Empties the file and syncs it.
    bool truncate(QString* error);
    // The bytes of whole lines.
    qint64 size() const { return size_; }
    void close();

private:
    QString path_;
    int fd_ = -1;
    qint64 size_ = 0;
    bool unsynced_ = false;
    bool torn_ = false;  // a failed write left part of a line behind
};

}  // namespace sonavistor
