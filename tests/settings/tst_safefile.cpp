// Reading and replacing a file when its name may stand for something else: pipes and devices
// are neither waited on nor replaced, links are followed only to the user's own files, and
// saves killed part-way leave nothing behind once the next save has run.
#include "OddFiles.h"
#include "settings/SafeFile.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/file.h>
#include <sys/wait.h>

using namespace Qt::StringLiterals;
using settings::FileStatus;

namespace {

// What the name under test can stand for. The data tables choose a kind, and make() builds it on
// disk, together with whatever the links need to point at.
enum class Kind {
    File,
    LinkToFile,
    Missing,
    Folder,
    Pipe,
    Device,
    LinkToPipe,
    LinkToDevice,
    LinkToLinkToDevice,
    LinkToOthersFile,
    LinkToFolder,
    DanglingLink,
};

// WriteOnly truncates, so a file already there ends up holding bytes alone. A short write counts
// as failure, and the QFile closes itself on return.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// System is needed because Qt otherwise leaves pipes, device nodes and broken links out of the
// list, and a test comparing two listings would miss them. Sorting by name lets lists be compared
// directly.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The target is stored as given, without being looked up. A relative one is resolved from the
// link's own folder, so a bare name such as "real" stays inside the scratch folder. It fails if
// link already exists.
bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData())
        == 0;
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(FileStatus)

class tst_SafeFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
    void readStopsAtTheBoundOrWhenAsked();
    void pipeSwappedInWhileReadingIsNeverWaitedOn();
    void saveRefusesWhatIsNotAFileOfItsOwn_data();
    void saveRefusesWhatIsNotAFileOfItsOwn();
    void saveFollowsALinkToAFileOfItsOwn();
    void saveKeepsPermissions();
    void saveRemovesLeftoversOfItsOwnOnly();
    void killedSavesLeaveNoTemporaryFile();

private:
    // Makes name in the scratch folder stand for kind; false (with a reason) when the
    // machine does not allow it.
    bool make(Kind kind, const QString &name, QByteArray *why);
    // Usable only between init() and cleanup(), while m_dir is set.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Owned here: init() creates it and cleanup() deletes it.
    QTemporaryDir *m_dir = nullptr;
};

// Qt Test runs this before each test function and again for each data row, so every row starts in
// an empty folder and the fixed names used by make() cannot clash with those of the row before.
void tst_SafeFile::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

// Runs after a failed check too, so the folder and its contents go even when a test returns early.
void tst_SafeFile::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

// The object goes at name itself. What a link points to is put beside it under a fixed name (real,
// node, hop, pipe, theirs, sub), so these helpers also appear in entries(). why is filled only for
// device nodes and files of another user, the two cases that depend on the rights of the process.
bool tst_SafeFile::make(Kind kind, const QString &name, QByteArray *why)
{
    const QString at = path(name);
    switch (kind) {
    case Kind::File:
        return writeFile(at, "old\r\n");
    case Kind::LinkToFile:
        return writeFile(path(u"real"_s), "old\r\n") && makeLink(u"real"_s, at);
    case Kind::Missing:
        return true;
    case Kind::Folder:
        return QDir().mkdir(at) && writeFile(at + u"/inside"_s, "old\r\n");
    case Kind::Pipe:
        return oddfiles::makePipe(at);
    case Kind::Device:
    case Kind::LinkToDevice:
    case Kind::LinkToLinkToDevice: {
        // A plain device takes the tested name; for links the device is "node" and the name leads
        // to it. The double link gives tavi01.ini -> hop -> node.
        const QString node = kind == Kind::Device ? at : path(u"node"_s);
        if (!oddfiles::makeDevice(node)) {
            *why = "making a device node is not permitted here";
            return false;
        }
        if (kind == Kind::LinkToLinkToDevice)
            return makeLink(u"node"_s, path(u"hop"_s)) && makeLink(u"hop"_s, at);
        // For Kind::Device the node just made is already the result, so only LinkToDevice goes on
        // to make a link.
        return kind == Kind::Device || makeLink(u"node"_s, at);
    }
    case Kind::LinkToPipe:
        return oddfiles::makePipe(path(u"pipe"_s)) && makeLink(u"pipe"_s, at);
    case Kind::LinkToOthersFile:
        if (!oddfiles::makeOthersFile(path(u"theirs"_s), "theirs\r\n")) {
            *why = "a file cannot be given to another user here";
            return false;
        }
        return makeLink(u"theirs"_s, at);
    case Kind::LinkToFolder:
        return QDir().mkdir(path(u"sub"_s)) && makeLink(u"sub"_s, at);
    case Kind::DanglingLink:
        // Nothing creates "nowhere", so the link has no target.
        return makeLink(u"nowhere"_s, at);
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return false;
}

// A link to nothing reads as Absent, just like a missing file, whereas the table for saving
// expects the same link to be refused as NotRegular.
void tst_SafeFile::readsOnlyRegularFiles_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<FileStatus>("status");
    QTest::newRow("a regular file") << Kind::File << FileStatus::Done;
    QTest::newRow("a link to a regular file") << Kind::LinkToFile << FileStatus::Done;
    QTest::newRow("no file") << Kind::Missing << FileStatus::Absent;
    QTest::newRow("a link to nothing") << Kind::DanglingLink << FileStatus::Absent;
    QTest::newRow("a folder") << Kind::Folder << FileStatus::NotRegular;
    QTest::newRow("a pipe no one writes") << Kind::Pipe << FileStatus::NotRegular;
    QTest::newRow("a link to a pipe") << Kind::LinkToPipe << FileStatus::NotRegular;
    QTest::newRow("a device") << Kind::Device << FileStatus::NotRegular;
    QTest::newRow("a link to a device") << Kind::LinkToDevice << FileStatus::NotRegular;
}

void tst_SafeFile::readsOnlyRegularFiles()
{
    QFETCH(Kind, kind);
    QFETCH(FileStatus, status);
    QByteArray why;
    if (!make(kind, u"tavi01.ini"_s, &why))
        TAVI_SKIP_OR_FAIL(why.constData());
    const QStringList before = entries(m_dir->path());
    // Starts out non-empty so that a read that does not end in Done is seen to clear it, rather
    // than leave old bytes for the caller.
    QByteArray contents = "stale";
    const settings::FileResult r = settings::readRegularFile(path(u"tavi01.ini"_s), 1024, contents);
    QCOMPARE(r.status, status);
    QCOMPARE(contents, status == FileStatus::Done ? "old\r\n"_ba : QByteArray());
    // A missing file is an ordinary outcome and carries no error text; of the statuses in the
    // table only NotRegular must explain itself.
    QCOMPARE(r.error.isEmpty(), status == FileStatus::Done || status == FileStatus::Absent);
    // Reading must neither add nor remove anything in the folder.
    QCOMPARE(entries(m_dir->path()), before);
}

void tst_SafeFile::readStopsAtTheBoundOrWhenAsked()
{
    const QString file = path(u"big"_s);
    QVERIFY(writeFile(file, QByteArray(1 << 20, 'x')));
    QByteArray contents;
    // The bound is inclusive. The file has 1,048,576 bytes: a limit of 1,048,575 gives TooLarge
    // and no partial contents, while a limit of exactly 1,048,576 reads it all.
    QCOMPARE(settings::readRegularFile(file, (1 << 20) - 1, contents).status, FileStatus::TooLarge);
    QVERIFY(contents.isEmpty());
    QCOMPARE(settings::readRegularFile(file, 1 << 20, contents).status, FileStatus::Done);
    QCOMPARE(contents.size(), 1 << 20);

    qsizetype got = 0;
    int calls = 0;
    // This overload hands the bytes over in pieces and goes on while the callback returns true.
    // The first call gives 1 < 2, true; the second gives 2 < 2, false, and must be the last.
    const settings::FileResult r = settings::readRegularFile(file, 1 << 20, [&](QByteArrayView b) {
        got += b.size();
        return ++calls < 2;
    });
    // Stopping at the caller's request still counts as Done. The two pieces together must be
    // shorter than the file, which shows that the rest was not delivered.
    QCOMPARE(r.status, FileStatus::Done);
    QCOMPARE(calls, 2);
    QVERIFY(got > 0 && got < (1 << 20));
}

void tst_SafeFile::pipeSwappedInWhileReadingIsNeverWaitedOn()
{
    // Another thread keeps turning the name into a pipe and back into a file; every read comes back
    // with the whole file, or finds a pipe or nothing. Were a read to wait on the pipe, this test
    // would never end.
    const QString name = path(u"tavi01.ini"_s);
    // Known contents make a partial read visible: an ok result with anything but these 8192 bytes
    // counts as unexpected.
    const QByteArray bytes(8192, 'a');
    QVERIFY(QDir().mkdir(path(u"swap"_s)));
    QVERIFY(writeFile(name, bytes));
    auto swapper = std::make_unique<oddfiles::PipeSwapper>(QStringList{ name }, path(u"swap"_s));
    QVERIFY(swapper->ok());
    int whole = 0;
    int refused = 0;
    bool unexpected = false;
    // Runs at least 1000 reads and carries on until 500 swaps have happened, so a slow swapper
    // lengthens the test: after 1000 reads and 300 swaps it continues. The first unexpected result
    // ends it.
    for (int i = 0; (i < 1000 || swapper->swaps() < 500) && !unexpected; ++i) {
        QByteArray contents;
        const settings::FileResult r = settings::readRegularFile(name, 1 << 20, contents);
        if (r.ok() && contents == bytes)
            ++whole;
        else if (r.status == FileStatus::NotRegular || r.status == FileStatus::Absent)
            ++refused;
        else
            unexpected = true;
    }
    // The count has to be taken before reset() destroys the swapper.
    const int swaps = swapper->swaps();
    swapper.reset();
    QVERIFY(!unexpected);
    qInfo("%d reads whole, %d refused, during %d swaps", whole, refused, swaps);
    // Both outcomes must have occurred; otherwise the reads never met both states of the name and
    // the test has shown nothing.
    QVERIFY(whole > 0);
    QVERIFY(refused > 0);
}

void tst_SafeFile::saveRefusesWhatIsNotAFileOfItsOwn_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("a folder") << Kind::Folder;
    QTest::newRow("a pipe") << Kind::Pipe;
    QTest::newRow("a device") << Kind::Device;
    QTest::newRow("a link to a device") << Kind::LinkToDevice;
    QTest::newRow("a link to a link to a device") << Kind::LinkToLinkToDevice;
    QTest::newRow("a link to a pipe") << Kind::LinkToPipe;
    QTest::newRow("a link to another user's file") << Kind::LinkToOthersFile;
    QTest::newRow("a link to a folder") << Kind::LinkToFolder;
    QTest::newRow("a link to nothing") << Kind::DanglingLink;
}

// Records the state of each entry, tries to save, then requires the same names in the same states.
// As the helpers made by make() are entries too, this covers the target of a link as well as the
// link.
void tst_SafeFile::saveRefusesWhatIsNotAFileOfItsOwn()
{
    QFETCH(Kind, kind);
    QByteArray why;
    if (!make(kind, u"tavi01.ini"_s, &why))
        TAVI_SKIP_OR_FAIL(why.constData());
    const QStringList names = entries(m_dir->path());
    QList<oddfiles::NodeState> before;
    for (const QString &name : names)
        before.append(oddfiles::stateOf(path(name)));

    const settings::FileResult r = settings::replaceFile(path(u"tavi01.ini"_s), "new\r\n");
    QCOMPARE(r.status, FileStatus::NotRegular);
    // The message gives the bare file name, not the full path.
    QCOMPARE(r.error, u"tavi01.ini is not a plain file of your own"_s);
    QCOMPARE(entries(m_dir->path()), names);
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(oddfiles::stateOf(path(names[i])), before[i]);
}

void tst_SafeFile::saveFollowsALinkToAFileOfItsOwn()
{
    // The real file lives in a folder of its own, so a stray temporary file would show up whether
    // it was left beside the link or beside the target; both folders are listed at the end.
    QVERIFY(QDir().mkdir(path(u"real"_s)));
    const QString real = path(u"real/settings"_s);
    QVERIFY(writeFile(real, "old\r\n"));
    QVERIFY(makeLink(u"real/settings"_s, path(u"tavi01.ini"_s)));
    const oddfiles::NodeState link = oddfiles::stateOf(path(u"tavi01.ini"_s));

    const settings::FileResult r = settings::replaceFile(path(u"tavi01.ini"_s), "new\r\n");
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(oddfiles::stateOf(path(u"tavi01.ini"_s)), link); // still the same link
    QCOMPARE(oddfiles::stateOf(real).contents, "new\r\n"_ba);
    QCOMPARE(entries(m_dir->path()), (QStringList{ u"real"_s, u"tavi01.ini"_s }));
    QCOMPARE(entries(path(u"real"_s)), QStringList{ u"settings"_s });
}

void tst_SafeFile::saveKeepsPermissions()
{
    const QString file = path(u"tavi01.ini"_s);
    QVERIFY(writeFile(file, "old\r\n"));
    // Set explicitly, because a new file's mode comes from the umask: with the common 022 it would
    // be 0644, so finding 0640 after the save shows that the old mode was carried over.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
    QVERIFY(settings::replaceFile(file, "new\r\n").ok());
    // The mask drops the file type bits and keeps the permission bits along with setuid, setgid
    // and sticky.
    QCOMPARE(oddfiles::stateOf(file).mode & 07777, mode_t(0640));
    QCOMPARE(oddfiles::stateOf(file).contents, "new\r\n"_ba);

    // With the old file gone there is no mode to carry over, and the save has to create the file.
    QVERIFY(QFile::remove(file));
    QVERIFY(settings::replaceFile(file, "first\r\n").ok()); // a new file, as umask allows
    QCOMPARE(oddfiles::stateOf(file).contents, "first\r\n"_ba);
}

void tst_SafeFile::saveRemovesLeftoversOfItsOwnOnly()
{
    // A leftover's name is the target's name, ".saving-" and exactly six letters or digits. Five
    // or seven characters, a dot among them, or another target's name all fail.
    QVERIFY(settings::isSavingFileName(u"tavi01.ini.saving-Ab3dE9", u"tavi01.ini"));
    QVERIFY(!settings::isSavingFileName(u"tavi01.ini.saving-Ab3dE", u"tavi01.ini"));
    QVERIFY(!settings::isSavingFileName(u"tavi01.ini.saving-Ab3dE9x", u"tavi01.ini"));
    QVERIFY(!settings::isSavingFileName(u"tavi01.ini.saving-Ab3d.9", u"tavi01.ini"));
    QVERIFY(!settings::isSavingFileName(u"tavi01.ini.backup", u"tavi01.ini"));
    QVERIFY(!settings::isSavingFileName(u"other.ini.saving-Ab3dE9", u"tavi01.ini"));

    QVERIFY(writeFile(path(u"tavi01.ini"_s), "old\r\n"));
    // Gathers every name that must survive the save. The two leftovers written below are
    // deliberately not added.
    QStringList kept{ u"tavi01.ini"_s };
    for (const QString &name :
        { u"tavi01.ini.backup"_s, u"tavi01.ini.saving-short"_s, u"other.ini.saving-Ab3dE9"_s }) {
        QVERIFY(writeFile(path(name), "the user's\r\n"));
        kept.append(name);
    }
    QVERIFY(writeFile(path(u"tavi01.ini.saving-Ab3dE9"_s), "*ClockType\r\n"));
    // An empty leftover, as from a save killed before its first write, must go too.
    QVERIFY(writeFile(path(u"tavi01.ini.saving-000000"_s), {}));
    // A pipe of that name is not waited on, and not ours to remove.
    QVERIFY(oddfiles::makePipe(path(u"tavi01.ini.saving-pppppp"_s)));
    kept.append(u"tavi01.ini.saving-pppppp"_s);
    // A save running now holds its new file locked: it stays.
    const QString live = path(u"tavi01.ini.saving-LLLLLL"_s);
    QVERIFY(writeFile(live, "half"));
    // The lock belongs to this open file, so held must stay open until the save is over. flock
    // treats separate opens as rivals even within one process, so the save below meets the lock as
    // if another process held it.
    QFile held(live);
    QVERIFY(held.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    kept.append(u"tavi01.ini.saving-LLLLLL"_s);
    // "nobody" has six letters and so fits the name pattern; only its owner sets it apart. Where
    // ownership cannot be given away, this part is left out and the rest still runs.
    if (oddfiles::makeOthersFile(path(u"tavi01.ini.saving-nobody"_s), "theirs"))
        kept.append(u"tavi01.ini.saving-nobody"_s);

    QVERIFY(settings::replaceFile(path(u"tavi01.ini"_s), "new\r\n").ok());
    // entries() returns names in order, while kept was filled in order of creation.
    kept.sort();
    QCOMPARE(entries(m_dir->path()), kept);
    QCOMPARE(oddfiles::stateOf(path(u"tavi01.ini"_s)).contents, "new\r\n"_ba);
}

void tst_SafeFile::killedSavesLeaveNoTemporaryFile()
{
    // A helper process saves in a loop and is killed at a random moment, fifty times. The
    // file is whole after every kill (one of the two versions); what a kill leaves beside it
    // goes with the next save.
    const QString file = path(u"tavi01.ini"_s);
    // Two texts of equal length, 928,890 bytes each, with lines starting in 'a' or 'b'. Their size
    // gives a kill time to land inside a write, and a mixture or a cut would match neither.
    QByteArray versions[2];
    for (int v = 0; v < 2; ++v) {
        for (int line = 0; line < 20000; ++line)
            versions[v] += QByteArray(40, char('a' + v)) + QByteArray::number(line) + "\r\n";
    }
    QVERIFY(writeFile(file, versions[0]));
    // The fixed seed repeats the same delays on each run, though where the kill lands still
    // depends on timing.
    QRandomGenerator random(20261220);
    int leftBehind = 0;
    int saves = 0;
    for (int round = 0; round < 50; ++round) {
        int progress[2];
        QCOMPARE(::pipe(progress), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(progress[0]);
            // The child never leaves this loop, so it cannot return into the test code or delete
            // the parent's scratch folder. It reports each finished save with one byte.
            for (int i = 0;; ++i) {
                settings::replaceFile(file, versions[i % 2]);
                [[maybe_unused]] const ssize_t n = ::write(progress[1], "s", 1);
            }
        }
        ::close(progress[1]);
        // The first save has ended; the kill falls somewhere in the following ones.
        char c;
        // Blocks until the first save is done. Since the parent has closed its own writing end, a
        // child that dies early gives end of file here instead of a hang.
        QCOMPARE(::read(progress[0], &c, 1), ssize_t(1));
        // Waits 0 to 24 ms.
        QTest::qSleep(int(random.bounded(25)));
        ::kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped nothing writes any more, so the file can be examined, and the
        // loop below counts the bytes still in the pipe and stops at end of file.
        QCOMPARE(::waitpid(child, &status, 0), child);
        while (::read(progress[0], &c, 1) == 1)
            ++saves;
        ::close(progress[0]);
        const QByteArray now = oddfiles::stateOf(file).contents;
        QVERIFY2(now == versions[0] || now == versions[1], "the file is not whole after a kill");
        // The settings file is the only expected entry; a second one is what the killed save had
        // been writing.
        if (entries(m_dir->path()).size() > 1)
            ++leftBehind;
        // Each round starts with what the last one left; the helper's next save clears it.
    }
    // No helper follows the last round, so this save has to clear what the final kill may have
    // left.
    QVERIFY(settings::replaceFile(file, versions[1]).ok());
    QCOMPARE(entries(m_dir->path()), QStringList{ u"tavi01.ini"_s });
    // The byte read before each kill was not counted in saves, hence the 50 added for the 50
    // rounds.
    qInfo("50 kills over %d saves: after %d of them a new file was left beside the old one",
        saves + 50, leftBehind);
}

// No GUI application is created, so the test needs no display.
QTEST_GUILESS_MAIN(tst_SafeFile)
#include "tst_safefile.moc"
