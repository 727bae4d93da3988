// Saves against another local user and against racing processes: a link planted in a folder
// another user can write is not followed, a pipe or device swapped in while a file is saved is
// put back every time, and a file that could not be read is not written over.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ScratchDir.h"
#include "SkipOrFail.h"
#include "WindowUi.h"
#include "options/ClockOptions.h"
#include "options/OptionsFile.h"
#include "settings/SafeFile.h"
#include "settings/SettingsReader.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A user id of no one's: the other local user.
constexpr uid_t OtherUser = 54321;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs what the other user does, as that user, in a process of its own; true when it did it.
bool asOtherUser(const std::function<bool()> &what)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const bool done = ::setgid(OtherUser) == 0 && ::setuid(OtherUser) == 0 && what();
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

} // namespace

class tst_HostileSave : public QObject
{
    Q_OBJECT
private slots:
    void plantedLinkIsNotFollowed_data();
    void plantedLinkIsNotFollowed();
    void folderOfTheUsersOwnStillFollowsLinks();
    void clockSaysTheFolderIsNotTrusted();
    void swappedInFileIsPutBack_data();
    void swappedInFileIsPutBack();
    void unreadableOptionsFileIsKept_data();
    void unreadableOptionsFileIsKept();
    void unreadableSettingsFileIsKept();
};

void tst_HostileSave::plantedLinkIsNotFollowed_data()
{
    QTest::addColumn<bool>("othersFolder"); // owned by the other user (else the user's, 0777)
    QTest::addColumn<int>("mode");
    QTest::newRow("the user's folder, open to all") << false << 0777;
    QTest::newRow("the user's folder, sticky and open to all") << false << 01777;
    QTest::newRow("another user's folder, 0755") << true << 0755;
    QTest::newRow("another user's folder, 0777") << true << 0777;
}

void tst_HostileSave::plantedLinkIsNotFollowed()
{
    QFETCH(bool, othersFolder);
    QFETCH(int, mode);
    if (othersFolder && ::geteuid() != 0)
        TAVI_SKIP_OR_FAIL("making a folder of another user needs root");
    QTemporaryDir victim; // the user's own files, such as ~/.profile
    QTemporaryDir shared;
    QVERIFY(victim.isValid() && shared.isValid());
    QCOMPARE(::chmod(native(shared.path()).constData(), 0755), 0); // the other user gets in
    const QString profile = victim.filePath(u".profile"_s);
    QVERIFY(writeBytes(profile, "PATH=/usr/bin\n"));
    const QString folder = shared.filePath(u"D"_s);
    QVERIFY(QDir().mkdir(folder));
    const QString settingsFile = folder + u"/tavi01.ini"_s;
    QVERIFY(writeBytes(settingsFile, "*ClockType\r\nDigital\r\n"));
    if (othersFolder) {
        QCOMPARE(::chown(native(folder).constData(), OtherUser, OtherUser), 0);
        QCOMPARE(::chown(native(settingsFile).constData(), OtherUser, OtherUser), 0);
    }
    QCOMPARE(::chmod(native(folder).constData(), mode_t(mode)), 0);
    QVERIFY(!settings::folderDistrust(folder).isEmpty());

    // The other user (or anyone who may write there) puts a link in the file's place.
    const auto plant = [&] {
        return ::unlink(native(settingsFile).constData()) == 0
            && ::symlink(native(profile).constData(), native(settingsFile).constData()) == 0;
    };
    QVERIFY(othersFolder ? asOtherUser(plant) : plant());

    const settings::FileResult saved
        = settings::replaceFile(settingsFile, "*ClockType\r\nAnalog\r\n");
    QCOMPARE(saved.status, settings::FileStatus::NotRegular);
    QCOMPARE(readBytes(profile), QByteArray("PATH=/usr/bin\n"));
    QFileInfo link(settingsFile);
    QVERIFY(link.isSymLink());
}

void tst_HostileSave::folderOfTheUsersOwnStillFollowsLinks()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(settings::folderDistrust(dir.path()).isEmpty());
    const QString real = dir.filePath(u"real.ini"_s);
    QVERIFY(writeBytes(real, "old"));
    const QString link = dir.filePath(u"tavi01.ini"_s);
    QCOMPARE(::symlink(native(real).constData(), native(link).constData()), 0);
    QVERIFY(settings::replaceFile(link, "new").ok());
    QCOMPARE(readBytes(real), QByteArray("new"));
    QVERIFY(QFileInfo(link).isSymLink());
}

void tst_HostileSave::clockSaysTheFolderIsNotTrusted()
{
    QTemporaryDir shared;
    QVERIFY(shared.isValid());
    QVERIFY(writeBytes(shared.filePath(u"tavi01.ini"_s), "*ClockType\r\nDigital\r\n"));
    QCOMPARE(::chmod(native(shared.path()).constData(), 0777), 0);
    QProcess clock;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    clock.setProcessEnvironment(env);
    clock.start(QStringLiteral(TAVI_BINARY), { u"--folder"_s, shared.path() });
    QVERIFY(clock.waitForStarted(5000));
    QByteArray told;
    QTRY_VERIFY_WITH_TIMEOUT(
        (told += clock.readAllStandardError()).contains("other users can write"), 20000);
    QVERIFY2(told.contains("does not follow links"), told.constData());
    clock.terminate();
    QVERIFY(clock.waitForFinished(10000));
}

void tst_HostileSave::swappedInFileIsPutBack_data()
{
    QTest::addColumn<bool>("device"); // else a FIFO
    QTest::newRow("FIFO") << false;
    QTest::newRow("device node") << true;
}

void tst_HostileSave::swappedInFileIsPutBack()
{
    QFETCH(bool, device);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"tavi01.ini"_s);
    const QString other = dir.filePath(u"swap"_s);
    QVERIFY(writeBytes(file, "first"));
    const mode_t kind = device ? S_IFCHR : S_IFIFO;
    if (::mknod(native(other).constData(), kind | 0600, device ? makedev(1, 3) : 0) != 0)
        TAVI_SKIP_OR_FAIL(qPrintable(u"cannot make the node: "_s + qt_error_string(errno)));

    // Another process exchanges the file and the node again and again while the user saves.
    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        const QByteArray a = native(file), b = native(other);
        while (!stop) {
            if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });
    int saved = 0;
    for (int i = 0; i < 100; ++i) {
        if (settings::replaceFile(file, "saved " + QByteArray::number(i)).ok())
            ++saved;
    }
    stop = true;
    swapper.join();
    qInfo("%d of 100 saves went through, beside %d exchanges", saved, swaps.load());

    // The node is still there, under one name or the other, and so is one regular file.
    struct stat a, b;
    QCOMPARE(::lstat(native(file).constData(), &a), 0);
    QCOMPARE(::lstat(native(other).constData(), &b), 0);
    const bool nodeAtFile = (a.st_mode & S_IFMT) == kind;
    const bool nodeAtOther = (b.st_mode & S_IFMT) == kind;
    QVERIFY(nodeAtFile != nodeAtOther);
    QVERIFY(S_ISREG(nodeAtFile ? b.st_mode : a.st_mode));
    const QByteArray kept = readBytes(nodeAtFile ? other : file);
    QVERIFY2(kept == "first" || kept.startsWith("saved "), kept.constData());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2);
}

void tst_HostileSave::unreadableOptionsFileIsKept_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("no read permission") << u"mode 000"_s;
    QTest::newRow("longer than the reader takes") << u"too long"_s;
}

void tst_HostileSave::unreadableOptionsFileIsKept()
{
    QFETCH(QString, how);
    ScratchDir dir;
    QVERIFY(dir.isValid());
    const QString file = options::OptionsFileName.toString();
    QByteArray mine = "[Options]\nAnnouncementVolume=35\nChime=Voice\n";
    if (how == u"too long")
        mine += QByteArray(options::MaxFileBytes, ';') + '\n';
    QVERIFY(writeBytes(file, mine));
    if (how == u"mode 000") {
        if (::geteuid() == 0)
            QSKIP("root reads a file of mode 000 (the too-long row covers root)");
        QCOMPARE(::chmod(native(file).constData(), 0), 0);
    }
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    options::ClockOptions o(clock, sound, boxes);
    QStringList reported;
    o.setReport([&](const QString &line) { reported.append(line); });
    o.load();
    QVERIFY(!reported.isEmpty());
    o.quiet().quietForOneHour(); // saves at once
    ::chmod(native(file).constData(), 0600);
    QCOMPARE(readBytes(file), mine);
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY2(
        boxes.shown.constFirst().text.contains(file), qPrintable(boxes.shown.constFirst().text));
    QVERIFY(o.quiet().until().isValid()); // the user's choice holds all the same
}

void tst_HostileSave::unreadableSettingsFileIsKept()
{
    // Longer than the reader takes (a file with a hole: nothing is written to make it).
    ScratchDir dir;
    QVERIFY(dir.isValid());
    QFile file(u"tavi01.ini"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("*ClockType\r\nAnalog\r\n") > 0);
    QVERIFY(file.resize(settings::MaxFileBytes + 1));
    file.close();
    FakeClock clock;
    FakeSoundOutput sound;
    FakeMessageBoxes boxes;
    frmTAVI w(clock, sound, boxes);
    ui(w).mnuAnalog->trigger();
    QVERIFY(!w.WriteSettingsFile());
    QCOMPARE(QFileInfo(u"tavi01.ini"_s).size(), settings::MaxFileBytes + 1);
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown.constFirst().text.contains(u"tavi01.ini"),
        qPrintable(boxes.shown.constFirst().text));
    w.saveChangedSettings(); // the end of the session: no box, and still nothing written
    QCOMPARE(QFileInfo(u"tavi01.ini"_s).size(), settings::MaxFileBytes + 1);
}

QTEST_MAIN(tst_HostileSave)
#include "tst_hostilesave.moc"
