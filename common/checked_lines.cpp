#include "common/checked_lines.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavistor {

namespace {

constexpr std::array<quint32, 256> crcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

QByteArray checkDigits(QByteArrayView body)
{
    return QByteArray::number(crc32(body), 16).rightJustified(kCheckDigits, '0');
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Where the last whole line of the file ends: a long file is read from its
// end, a block at a time, only as far back as its last LF.
qint64 wholeLinesEnd(int fd, qint64 size)
{
    constexpr qint64 kBlock = 64 * 1024;
    char block[kBlock];
    for (qint64 end = size; end > 0;) {
        const qint64 start = std::max<qint64>(0, end - kBlock);
        const ssize_t n = ::pread(fd, block, static_cast<size_t>(end - start), start);
        if (n != end - start)
            return -1;
        for (qint64 i = n; i > 0; --i) {
            if (block[i - 1] == '\n')
                return start + i;
        }
        end = start;
    }
    return 0;
}

}  // namespace

quint32 crc32(QByteArrayView data)
{
    static constexpr std::array<quint32, 256> table = crcTable();
    quint32 c = 0xFFFFFFFFu;
    for (char byte : data)
        c = table[(c ^ static_cast<quint8>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray checkedLine(QByteArrayView body)
{
    return body.toByteArray() + ' ' + checkDigits(body) + '\n';
}

std::optional<QByteArrayView> checkedBody(QByteArrayView line)
{
    if (line.size() < kCheckDigits + 1 || line[line.size() - kCheckDigits - 1] != ' ')
        return std::nullopt;
    const QByteArrayView body = line.first(line.size() - kCheckDigits - 1);
    // The digits exactly as written (lower-case hex), so that a line read is
    // always one a writer wrote, never a look-alike.
    if (checkDigits(body) != line.last(kCheckDigits))
        return std::nullopt;
    return body;
}

bool syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

CheckedLineFile::CheckedLineFile(QString path) : path_(std::move(path)) {}

CheckedLineFile::~CheckedLineFile()
{
    close();
}

bool CheckedLineFile::open(QString* error)
{
    close();
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
        *error = systemError();
        close();
        return false;
    }
    // A torn last line is cut off, so that the next line starts a line of its own.
    const qint64 whole = wholeLinesEnd(fd_, info.st_size);
    if (whole < 0 || (whole < info.st_size && ::ftruncate(fd_, whole) != 0)) {
        *error = whole < 0 ? QStringLiteral("its end cannot be read") : systemError();
        close();
        return false;
    }
    size_ = whole;
    torn_ = false;
    unsynced_ = false;
    return true;
}

bool CheckedLineFile::append(QByteArrayView lines, QString* error)
{
    if (fd_ < 0)
        return *error = QStringLiteral("it is not open"), false;
    const QByteArray data = torn_ ? '\n' + lines.toByteArray() : lines.toByteArray();
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? systemError() : QStringLiteral("nothing could be written");
            // Take back what got through: the file ends with a whole line.
            if (done > 0 && ::ftruncate(fd_, size_) != 0) {
                size_ += done;  // left as it is; the reader leaves the torn line out
                torn_ = true;
            }
            return false;
        }
        done += n;
    }
    size_ += data.size();
    torn_ = false;
    unsynced_ = true;
    return true;
}

bool CheckedLineFile::sync(QString* error)
{
    if (fd_ < 0 || !unsynced_)
        return true;
    if (::fdatasync(fd_) != 0)
        return *error = systemError(), false;
    unsynced_ = false;
    return true;
}

bool CheckedLineFile::truncate(QString* error)
{
    if (fd_ < 0)
        return true;
    if (::ftruncate(fd_, 0) != 0 || ::fdatasync(fd_) != 0)
        return *error = systemError(), false;
    size_ = 0;
    unsynced_ = false;
    torn_ = false;
    return true;
}

void CheckedLineFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

}  // namespace sonavistor
