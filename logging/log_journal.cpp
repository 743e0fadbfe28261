#include "logging/log_journal.h"

#include "analysis/saved_file.h"
#include "common/error.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace sonavistor {

namespace {

constexpr int kDayText = 10;  // 2026-12-01

QByteArray dayText(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

// One line without its LF; false for a line that is torn, damaged or of no known kind.
bool parseEntry(QByteArrayView line, JournalEntry& entry)
{
    constexpr qsizetype kFixed = 2 + kDayText + 1;  // "R 2026-12-01 "
    const std::optional<QByteArrayView> checked = checkedBody(line);
    if (!checked || checked->size() < kFixed + 1 || (*checked)[1] != ' ' || (*checked)[kFixed - 1] != ' ')
        return false;
    const QByteArrayView body = *checked;
    bool ok = false;
    entry.day = QDate::fromString(QString::fromLatin1(body.sliced(2, kDayText)), QStringLiteral("yyyy-MM-dd"));
    if (!entry.day.isValid())
        return false;
    const QByteArrayView payload = body.sliced(kFixed);
    if (body[0] == 'B') {
        entry.kind = JournalEntry::Kind::Base;
        entry.base = payload.toLongLong(&ok);
        return ok && entry.base >= 0 && QByteArray::number(entry.base) == payload;
    }
    if (body[0] != 'R')
        return false;
    entry.kind = JournalEntry::Kind::Reading;
    entry.line = payload.toByteArray();
    try {
        parseSavedReading(entry.line);
    } catch (const Error&) {
        return false;
    }
    return true;
}

}  // namespace

QByteArray journalBaseEntry(const QDate& day, qint64 rows)
{
    return checkedLine("B " + dayText(day) + ' ' + QByteArray::number(rows));
}

QByteArray journalReadingEntry(const QDate& day, const QByteArray& line)
{
    return checkedLine("R " + dayText(day) + ' ' + line);
}

JournalContents readJournal(const QString& path)
{
    JournalContents contents;
    QFile file(path);
    if (!file.exists())
        return contents;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the journal \"%1\". %2").arg(path, file.errorString()));
    const QByteArray text = file.readAll();
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype end = text.indexOf('\n', at);
        // A last line without its LF was torn by the end of the process.
        const QByteArrayView line = QByteArrayView(text).sliced(at, (end < 0 ? text.size() : end) - at);
        JournalEntry entry;
        if (end >= 0 && parseEntry(line, entry))
            contents.entries.push_back(std::move(entry));
        else if (!line.isEmpty())
            ++contents.damagedLines;
        at = end < 0 ? text.size() : end + 1;
    }
    return contents;
}

LogJournal::LogJournal(QString path) : file_(std::move(path)) {}

LogJournal::~LogJournal()
{
    close();
}

bool LogJournal::open(QString* error)
{
    close();
    QString reason;
    if (!file_.open(&reason)) {
        *error = QStringLiteral("Cannot open the journal \"%1\". %2").arg(path(), reason);
        return false;
    }
    syncFolder(QFileInfo(path()).absolutePath());
    return true;
}

bool LogJournal::append(const QByteArray& entries, QString* error)
{
    if (!file_.isOpen())
        return *error = QStringLiteral("The journal \"%1\" is not open.").arg(path()), false;
    QString reason;
    if (file_.append(entries, &reason))
        return true;
    *error = QStringLiteral("Cannot write the journal \"%1\". %2").arg(path(), reason);
    return false;
}

bool LogJournal::sync(QString* error)
{
    QString reason;
    if (file_.sync(&reason))
        return true;
    *error = QStringLiteral("Cannot sync the journal \"%1\". %2").arg(path(), reason);
    return false;
}

bool LogJournal::clear(QString* error)
{
    QString reason;
    if (file_.truncate(&reason))
        return true;
    *error = QStringLiteral("Cannot empty the journal \"%1\". %2").arg(path(), reason);
    return false;
}

void LogJournal::close()
{
    if (!file_.isOpen())
        return;
    const bool empty = file_.size() == 0;
    file_.close();
    if (empty) {
        QFile::remove(path());
        syncFolder(QFileInfo(path()).absolutePath());
    }
}

}  // namespace sonavistor
