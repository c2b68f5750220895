// The one reader of the files a user names: a regular file within its bound
// is read whole; a FIFO with no writer, a device that never ends, a folder,
// a missing or too large file are refused at once with the reason.
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "device/regularfile.h"

class TestRegularFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile small(m_dir.filePath(QStringLiteral("small")));
        QVERIFY(small.open(QIODevice::WriteOnly));
        QCOMPARE(small.write("0123456789"), qint64(10));
        small.close();
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    }

    void files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("error"); // empty: read
        QTest::newRow("within the bound") << m_dir.filePath(QStringLiteral("small")) << qint64(10) << QString();
        QTest::newRow("beyond the bound")
            << m_dir.filePath(QStringLiteral("small")) << qint64(9) << QStringLiteral("larger than 9 bytes");
        QTest::newRow("FIFO") << m_dir.filePath(QStringLiteral("fifo")) << qint64(1024)
                              << QStringLiteral("not a regular file");
        QTest::newRow("endless device") << QStringLiteral("/dev/zero") << qint64(1024)
                                        << QStringLiteral("not a regular file");
        QTest::newRow("folder") << m_dir.filePath(QStringLiteral("folder")) << qint64(1024)
                                << QStringLiteral("not a regular file");
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("none")) << qint64(1024)
                                 << QStringLiteral("No such file");
    }

    void files()
    {
        QFETCH(QString, path);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, error);
        QByteArray bytes;
        QString said;
        QCOMPARE(dvs::readRegularFile(path, maxBytes, &bytes, &said), error.isEmpty());
        QVERIFY2(said.startsWith(error, Qt::CaseInsensitive), qPrintable(said));
        if (error.isEmpty())
            QCOMPARE(bytes, QByteArray("0123456789"));
        // Opened as a stream (no bound): the same refusals, but for the size.
        QFile file;
        said.clear();
        const bool sizeOnly = error.startsWith(QLatin1String("larger"));
        QCOMPARE(dvs::openRegularFile(&file, path, -1, &said), error.isEmpty() || sizeOnly);
        QCOMPARE(file.isOpen(), error.isEmpty() || sizeOnly);
        if (!sizeOnly)
            QVERIFY2(said.startsWith(error, Qt::CaseInsensitive), qPrintable(said));
        said.clear();
        QCOMPARE(dvs::isRegularFile(path, maxBytes, &said), error.isEmpty());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
