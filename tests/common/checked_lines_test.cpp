// The checked-line file that the journal and the outbox append to: its check
// digits, the torn last line cut off at opening, and a write that fails part
// way taken back so the file still ends with a whole line.
#include "common/checked_lines.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace sonavistor;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(CheckedLinesTest, CheckDigitsAreCrc32InLowerCaseHexAndOnlyExactLinesCheck)
{
    // The standard check value of CRC-32/IEEE for "123456789" is 0xCBF43926.
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(checkedLine("123456789"), "123456789 cbf43926\n");
    EXPECT_EQ(checkedBody("123456789 cbf43926"), QByteArrayView("123456789"));
    EXPECT_EQ(checkedBody("123456789 CBF43926"), std::nullopt);   // a look-alike, not what a writer writes
    EXPECT_EQ(checkedBody("123456788 cbf43926"), std::nullopt);   // a damaged byte
    EXPECT_EQ(checkedBody("123456789cbf43926"), std::nullopt);
    EXPECT_EQ(checkedBody("cbf43926"), std::nullopt);
}

TEST(CheckedLinesTest, OpeningCutsATornLastLineOnlyAndAppendsAfterTheWholeOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lines");
    // Longer than the 64 KiB read back from the end, so the search spans blocks.
    const QByteArray whole = QByteArray(70000, 'x') + "\nB 2\n";
    put(path, whole + QByteArray(70000, 't'));
    CheckedLineFile file(path);
    QString error;
    ASSERT_TRUE(file.open(&error)) << error.toStdString();
    EXPECT_EQ(file.size(), whole.size());
    ASSERT_TRUE(file.append("C 3\n", &error));
    file.close();
    EXPECT_EQ(contents(path), whole + "C 3\n");

    put(path, "no line end at all");
    ASSERT_TRUE(file.open(&error));
    EXPECT_EQ(file.size(), 0);
    file.close();
    EXPECT_EQ(contents(path), "");
}

TEST(CheckedLinesTest, AWriteThatFailsPartWayIsTakenBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lines");
    CheckedLineFile file(path);
    QString error;
    ASSERT_TRUE(file.open(&error));
    ASSERT_TRUE(file.append("A 1\n", &error));

    // A file size limit 6 bytes on: the kernel writes 2 of the next 8 bytes and refuses the rest.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = 6;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool appended = file.append("B 22222\n", &error);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(appended);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contents(path), "A 1\n");
    EXPECT_EQ(file.size(), 4);

    ASSERT_TRUE(file.append("C 3\n", &error));
    EXPECT_EQ(contents(path), "A 1\nC 3\n");
}
