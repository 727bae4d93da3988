// tavi01.ini in the window: records applied at start-up through the user's actions, the
// settings saved whole by "Save Setting" and "End(Save Setting)", and failed saves told.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
#include "ListItems.h"
#include "OddFiles.h"
#include "SaveTraps.h"
#include "ScratchDir.h"
#include "WindowUi.h"
#include "window/AnalogFace.h"
#include "window/ClickableLabel.h"
#include "window/frmLanSet.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A relative name, so the helpers below and the window look for it in the current folder. The
// failed-save test relies on this: it makes another folder current before it builds the window.
const QString IniName = u"tavi01.ini"_s;

// Ends the whole run with qFatal when the file is missing. QVERIFY returns without a value and so
// cannot be used in a function that returns bytes, and an empty result would look like an empty
// settings file.
QByteArray example()
{
    QFile f(QStringLiteral(TAVI_TEST_DATA "/settings/example.ini"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(f.fileName()));
    return f.readAll();
}

// Opening with WriteOnly alone truncates, so an earlier file is replaced whole. A short write
// counts as failure, which lets callers wrap the call in QVERIFY.
bool writeIni(const QByteArray &bytes, const QString &path = IniName)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened yields a marker instead of empty bytes, so it can be told from an
// empty file. The close-box test uses the marker as the expected content when no file may have
// been written.
QByteArray savedIni(const QString &path = IniName)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The lines of a saved file, without their CR LF.
QStringList savedLines()
{
    // Splitting at CR LF leaves one empty piece after the final line end. Just that piece is
    // dropped, so a last record with an empty value keeps its value line: "*AlmTim", "" stays two
    // lines. A saved file gives 74 lines, 0 to 73.
    QStringList lines = QString::fromUtf8(savedIni()).split(u"\r\n"_s);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The reverse of savedLines: CR LF between the lines and one more after the last, encoded as
// UTF-8, so that an expected file can be compared byte for byte.
QByteArray joinLines(const QStringList &lines)
{
    return (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}

// Gives the first checked slot entry, then RandomEntry if the Random entry is the checked one,
// then -1 for none. The Random entry is a separate action outside mnuSlot, which is why it is
// asked after the loop.
int checkedVoiceEntry(const frmTAVI &w)
{
    for (int i = 0; i < voices::SlotCount; ++i) {
        if (ui(w).mnuSlot[size_t(i)]->isChecked())
            return i;
    }
    return ui(w).mnuUser00->isChecked() ? voices::RandomEntry : -1;
}

// In a saved file: the key line of slot i is line 10 + 2i, its value the line after.
constexpr int slotLine(int slot)
{
    // Ten lines come before the slots: clock type, schedule, start hour, end hour and interval,
    // two lines each. Slot 13 is therefore at 10 + 26 = 36, and the last slot, 28, at 66, which
    // puts *Language at 68, *AlrmoN at 70 and *AlmTim at 72.
    return 10 + 2 * slot;
}

// What stands under the name tavi01.ini when the window starts.
enum class Settings { Missing, Folder, Pipe, File };
// The order matters: the three link traps must stay last, because the test recognises them by trap
// >= LinkToDevice.
enum class Trap {
    ReadOnlyFolder,
    WriteCutOff,
    FullFilesystem,
    FolderOfThatName,
    LinkToDevice,
    LinkToPipe,
    LinkToOthersFile,
};

} // namespace

// Lets both enums be stored as test data columns and fetched again. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Settings)
Q_DECLARE_METATYPE(Trap)

class tst_Settings : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init before, and cleanup after, every test function and every data row, so no
    // row sees the files or message boxes of another.
    void init();
    void cleanup();

    void exampleFileRoundTripsByteForByte();
    void windowsUnicodeFileIsRead_data();
    void windowsUnicodeFileIsRead();
    void startsAsDesignedWithoutRecords_data();
    void startsAsDesignedWithoutRecords();
    void badInputAppliesWhatCanBeRead_data();
    void badInputAppliesWhatCanBeRead();
    void hundredMegabyteFile();
    void mostRecordsApplied();
    void clockTypeRecord_data();
    void clockTypeRecord();
    void intervalRecord_data();
    void intervalRecord();
    void scheduleRecordKeepsItsSpaces_data();
    void scheduleRecordKeepsItsSpaces();
    void hourRecordsGoThroughTheListsChange();
    void slotOnRecordTakesTheTypeFromTheKeyLine();
    void hiddenFolderTextSurvivesARestartItsTypeDoesNot();
    void languageRecord_data();
    void languageRecord();
    void typedFolderIsSavedAsProgramer();
    void alarmRecord_data();
    void alarmRecord();
    void alarmTimeRecord_data();
    void alarmTimeRecord();
    void saveWritesWhatTheWindowHolds();
    void endSaveSettingSavesThenEnds();
    void closeBoxAsksOnlyWhenChanged_data();
    void closeBoxAsksOnlyWhenChanged();
    void closeBoxKeepsTheClockOpenWhenTheSaveFails();
    void endNeitherAsksNorSaves();
    void sessionEndSavesChangesWithoutAsking_data();
    void sessionEndSavesChangesWithoutAsking();
    void saveSettingSaysItSaved();
    void failedSaveKeepsTheFileAndTellsTheUser_data();
    void failedSaveKeepsTheFileAndTellsTheUser();

private:
    // Held by pointer so that each row gets a new folder and cleanup can remove it at a chosen
    // moment.
    std::unique_ptr<ScratchDir> m_dir;
    // The folder a tmpfs was mounted on, empty when there is none. It is a member because a
    // failing QVERIFY leaves the test function at once, and cleanup must still be able to unmount.
    QString m_mounted;
    // A fixed moment, so captions made from the date do not depend on the day the tests run. The
    // windows are locals of the test functions, so this clock and the two fakes below outlive
    // them.
    FakeClock m_clock{ QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)) };
    FakeSoundOutput m_sound;
    FakeMessageBoxes m_boxes;
};

void tst_Settings::init()
{
    m_dir = std::make_unique<ScratchDir>();
    QVERIFY(m_dir->isValid());
    // Assigning new fakes drops the sounds, boxes and scripted answers left by the row before.
    m_sound = FakeSoundOutput();
    m_boxes = FakeMessageBoxes();
}

void tst_Settings::cleanup()
{
    // The mount has to go before the folder is removed: a directory that is a mount point cannot
    // be deleted. By now the test function has returned, so its window and its traps are already
    // destroyed.
    if (!m_mounted.isEmpty())
        traps::unmount(m_mounted);
    m_mounted.clear();
    m_dir.reset();
}

void tst_Settings::exampleFileRoundTripsByteForByte()
{
    QVERIFY(writeIni(example()));
    // The constructor reads the file, so the records are already applied when the checks begin.
    frmTAVI w(m_clock, m_sound, m_boxes);
    // Read as the records say ...
    QVERIFY(!ui(w).lblTime->isHidden());
    QVERIFY(ui(w).mnuDigital->isChecked());
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(60));
    QVERIFY(ui(w).mnu0Min->isChecked());
    QCOMPARE(w.schedule().startHour(), int16_t(6));
    QCOMPARE(w.schedule().endHour(), int16_t(18));
    // The list holds the slots that are on, in slot order, with Random at the end. Slot 3 is off
    // in the example and so is missing here, and its menu entry is disabled.
    QCOMPARE(listItems(ui(w).cmbLanguage),
        (QStringList{ u"Programer"_s, u"Japanese"_s, u"English"_s, u"Random"_s }));
    QVERIFY(!ui(w).mnuSlot[3]->isEnabled());
    QCOMPARE(ui(w).LanSet->Combo1[2]->currentText(), u"En"_s);
    QCOMPARE(w.voice().folder(), u"Japanese"_s);
    QVERIFY(ui(w).mnuSlot[1]->isChecked());
    QVERIFY(!ui(w).mnuAlarmOn->isChecked());
    QCOMPARE(ui(w).lblAlarmTime->text(), u"alarm OFF"_s);
    QCOMPARE(w.alarm().time(), u"07:30"_s);
    QCOMPARE(ui(w).txtAlarmTime->text(), u"07:30"_s);

    // ... and written back as it was.
    QVERIFY(QFile::remove(IniName));
    // The old file was removed just before, so the comparison below can succeed only with bytes
    // written by this save.
    ui(w).mnuSaveSet->trigger();
    QCOMPARE(savedIni(), example());
    QVERIFY(m_boxes.shown.isEmpty());
}

void tst_Settings::windowsUnicodeFileIsRead_data()
{
    QTest::addColumn<bool>("littleEndian");
    QTest::newRow("UTF-16 LE") << true;
    QTest::newRow("UTF-16 BE") << false;
}

void tst_Settings::windowsUnicodeFileIsRead()
{
    // The example file, saved again by a Windows editor as "Unicode", a Japanese folder added.
    QFETCH(bool, littleEndian);
    // Turns the empty, switched-off Us01 slot into one that is on, with type Ja and a folder name
    // outside Latin-1. If the text to replace were not found, the list check below would miss the
    // new name.
    const QString text
        = QString::fromUtf8(example()).replace(u"*Us01oFF\r\n\r\n"_s, u"*Us01oNJa\r\n日本語\r\n"_s);
    // The byte order mark goes first, FF FE for little endian and FE FF for big endian. It tells
    // the reader both the encoding and the order of the bytes.
    QByteArray bytes = littleEndian ? "\xFF\xFE"_ba : "\xFE\xFF"_ba;
    // Each UTF-16 unit becomes two bytes. For 日, U+65E5, hi is 65 and lo is E5, so the
    // little-endian file gets E5 65 and the big-endian one 65 E5.
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    QVERIFY(writeIni(bytes));
    frmTAVI w(m_clock, m_sound, m_boxes);
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(60));
    QCOMPARE(w.voice().folder(), u"Japanese"_s);
    QCOMPARE(listItems(ui(w).cmbLanguage),
        (QStringList{ u"Programer"_s, u"Japanese"_s, u"English"_s, u"日本語"_s, u"Random"_s }));
    // Saved again, it is the clock's own UTF-8.
    ui(w).mnuSaveSet->trigger();
    // The exact comparison also shows that the save writes no byte order mark.
    QCOMPARE(savedIni(), text.toUtf8());
}

void tst_Settings::startsAsDesignedWithoutRecords_data()
{
    QTest::addColumn<Settings>("file");
    QTest::addColumn<QByteArray>("bytes");
    QByteArray garbage;
    // A fixed seed gives the same garbage in every run, so a failure can be repeated. The product
    // wraps at 32 bits, which is well defined for an unsigned type.
    quint32 x = 7;
    for (int i = 0; i < 65536; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods. The first value is 3429651764, which gives the byte CC.
        const char c = char(x >> 24);
        garbage.append(c == '*' ? '+' : c); // no key line, so no record
    }
    QTest::newRow("no file") << Settings::Missing << QByteArray();
    QTest::newRow("a folder of that name") << Settings::Folder << QByteArray();
    // Opening a pipe for reading normally waits for a writer. A start-up that did so would hang
    // here instead of failing a check.
    QTest::newRow("a pipe of that name, which no one writes") << Settings::Pipe << QByteArray();
    QTest::newRow("empty file") << Settings::File << QByteArray();
    QTest::newRow("blank lines and others") << Settings::File << "\r\n\nDigital\r\n oN\r\n\r\n"_ba;
    QTest::newRow("binary garbage") << Settings::File << garbage;
    // A lone CR ends no line, so these bytes are one long key line with no value line after it,
    // and no record results.
    QTest::newRow("CR alone as the line end")
        << Settings::File << "*ClockType\rAnalog\r*AlrmoN\roN\r"_ba;
    QTest::newRow("keys in lower case")
        << Settings::File
        << "*clocktype\r\nAnalog\r\n*alrmon\r\noN\r\n*englonEn\r\nEnglish\r\n*language\r\n"
           "English\r\n"_ba;
    // A key line counts only together with the line after it, so this slot stays off.
    QTest::newRow("only a key line") << Settings::File << "*EngloNEn"_ba;
    QTest::newRow("UTF-16 byte order mark alone") << Settings::File << "\xFF\xFE"_ba;
    QTest::newRow("UTF-16 mark and an odd byte") << Settings::File << "\xFE\xFF*"_ba;
}

void tst_Settings::startsAsDesignedWithoutRecords()
{
    QFETCH(Settings, file);
    QFETCH(QByteArray, bytes);
    // For Missing nothing is made, and the scratch folder stays without the name.
    if (file == Settings::Folder)
        QVERIFY(QDir().mkdir(IniName));
    else if (file == Settings::Pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(IniName).constData(), 0600), 0);
    else if (file == Settings::File)
        QVERIFY(writeIni(bytes));

    frmTAVI w(m_clock, m_sound, m_boxes);
    for (const QAction *entry : ui(w).mnuSlot) {
        QVERIFY(!entry->isEnabled());
        QVERIFY(!entry->isVisible());
    }
    QCOMPARE(listItems(ui(w).cmbLanguage), QStringList{ u"Random"_s });
    // The voice has no folder yet, although the first voice entry is checked and its slot is
    // switched off.
    QVERIFY(w.voice().folder().isEmpty());
    QCOMPARE(checkedVoiceEntry(w), 0);
    QVERIFY(!ui(w).mnuAlarmOn->isChecked());
    QCOMPARE(ui(w).lblAlarmTime->text(), u"alarm OFF"_s);
    // -1 stands for no interval. No interval entry is checked either, unlike after a "Nothing"
    // record, which gives -1 as well but checks entry 0.
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(-1));
    for (const QAction *entry : w.intervalEntries())
        QVERIFY(!entry->isChecked());
    // isHidden is asked, not isVisible, because the window itself is never shown here and
    // isVisible would be false for all its children.
    QVERIFY(!ui(w).lblTime->isHidden());
    QVERIFY(ui(w).Picture1->isHidden());
    // The digital face is showing, yet neither entry is checked: the check marks appear only when
    // a record or the user picks a face.
    QVERIFY(!ui(w).mnuDigital->isChecked());
    QVERIFY(!ui(w).mnuAnalog->isChecked());
    QCOMPARE(ui(w).lblTimeSchedule->text(), u"  Start  End"_s);
    QCOMPARE(ui(w).Combo1[0]->currentText(), u"6"_s);
    QCOMPARE(ui(w).Combo1[1]->currentText(), u"18"_s);
    // Without slot records the language dialog holds the built-in folder and type of each slot,
    // although the slots are off.
    for (size_t i = 0; i < voices::SlotCount; ++i) {
        QCOMPARE(ui(w).LanSet->txtLanFolder[i]->text(),
            QString::fromLatin1(voices::Slots[i].defaultFolder));
        QCOMPARE(ui(w).LanSet->Combo1[i]->currentText(),
            QString::fromLatin1(voices::Slots[i].defaultType));
    }
    // Unusable content is passed over silently at start-up; no box greets the user.
    QVERIFY(m_boxes.shown.isEmpty());
    if (file == Settings::Folder)
        QVERIFY(QFileInfo(IniName).isDir());
}

void tst_Settings::badInputAppliesWhatCanBeRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("analog");
    QTest::addColumn<bool>("alarmOn");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("list");
    // Far longer than any line the reader keeps, so the first two rows show what becomes of the
    // lines around an overlong one.
    const QByteArray tenMegabytes(10 * 1024 * 1024, 'x');
    const QStringList random{ u"Random"_s };
    QTest::newRow("10 MB value line drops its record only")
        << "*ClockType\r\n" + tenMegabytes + "\r\n*AlrmoN\r\noN\r\n*Language\r\nEnglish\r\n"
        << false << true << u"English"_s << random;
    // The overlong key line is no record but still uses up the next line, "*AlrmoN", as its value.
    // "oN" then stands alone and the alarm stays off, while the English slot after it is read as
    // usual.
    QTest::newRow("10 MB key line still takes its value line")
        << "*ClockType" + tenMegabytes + "\r\n*AlrmoN\r\noN\r\n*EngloNEn\r\nEnglish\r\n"
        << false << false << QString() << QStringList{ u"English"_s, u"Random"_s };
    // Nothing is cut at a NUL: "Analog" followed by NUL is not the name Analog, and a line that
    // starts with NUL does not start with the asterisk of a key. The language record after them
    // still applies.
    QTest::newRow("NUL bytes are text")
        << "*ClockType\r\nAnalog\0\r\n\0*AlrmoN\r\noN\r\n*Language\r\nEnglish\r\n"_ba << false
        << false << u"English"_s << random;
    QTest::newRow("byte order mark")
        << "\xEF\xBB\xBF*ClockType\r\nAnalog\r\n"_ba << true << false << QString() << random;
    QTest::newRow("line feeds alone")
        << "*ClockType\nAnalog\n*AlrmoN\non\n"_ba << true << true << QString() << random;
    // A value line is taken as it is, even when it looks like a key. "*AlrmoN" becomes the
    // language, which matches no entry and selects Programer, and the alarm stays off.
    QTest::newRow("value line beginning with *")
        << "*Language\r\n*AlrmoN\r\noN\r\n"_ba << false << false << u"Programer"_s << random;
    QTest::newRow("key line as the last line")
        << "*AlrmoN\r\noN\r\n*Language"_ba << false << true << QString() << random;
    // The bytes 93 FA 96 7B are 日本 in code page 932 and are not valid UTF-8, so the reader has to
    // fall back to the code page for this name.
    QTest::newRow("code page 932 folder name")
        << "*Us01oNJa\r\n\x93\xfa\x96\x7b\r\n*Language\r\nUser01\r\n"_ba << false << false
        << u"日本"_s << QStringList{ u"日本"_s, u"Random"_s };
    const QString longName(32767, u'v'); // as long as a text box holds
    QTest::newRow("long value") << "*Us01oNJa\r\n" + longName.toUtf8()
            + "\r\n*Language\r\nUser01\r\n"
                                << false << false << longName
                                << QStringList{ longName, u"Random"_s };
    // FF FE is a byte order mark only at the very start of the file; here it is ordinary garbage.
    // The last value, "ON", has no line end and is still taken.
    QTest::newRow("garbage around records")
        << "\x01\x02\xff\xfe\r\n*ClockType\r\nAnalog\r\n\x80\x81\x82\r\n*AlrmoN\r\nON"_ba << true
        << true << QString() << random;
}

void tst_Settings::badInputAppliesWhatCanBeRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, analog);
    QFETCH(bool, alarmOn);
    QFETCH(QString, folder);
    QFETCH(QStringList, list);
    QVERIFY(writeIni(bytes));
    frmTAVI w(m_clock, m_sound, m_boxes);
    // Exactly one of the two faces may show, so the picture and the digital label are checked as
    // opposites.
    QCOMPARE(!ui(w).Picture1->isHidden(), analog);
    QCOMPARE(ui(w).lblTime->isHidden(), analog);
    QCOMPARE(ui(w).mnuAlarmOn->isChecked(), alarmOn);
    QCOMPARE(w.voice().folder(), folder);
    QCOMPARE(listItems(ui(w).cmbLanguage), list);
    QVERIFY(ui(w).Timer2->isActive()); // start-up ran to its end
}

void tst_Settings::hundredMegabyteFile()
{
    // Records at both ends of 100 MB of lines that are no records.
    {
        // The braces close the file before the window opens it, so that the last buffered bytes
        // are on disk.
        QFile f(IniName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write("*ClockType\r\nAnalog\r\n") > 0);
        QByteArray block;
        // Each line is 1022 letters and CR LF, 1024 bytes, so 1024 lines make a block of 1 MiB and
        // 100 blocks make 104,857,600 bytes. The two records add 20 and 13.
        for (int i = 0; i < 1024; ++i)
            block += QByteArray(1022, char('a' + i % 26)) + "\r\n";
        for (int i = 0; i < 100; ++i)
            QCOMPARE(f.write(block), block.size());
        QVERIFY(f.write("*AlrmoN\r\noN\r\n") > 0);
    }
    QVERIFY(QFileInfo(IniName).size() > 100 * 1024 * 1024);
    frmTAVI w(m_clock, m_sound, m_boxes);
    // The first record and the last one both took effect, so the reader went through all the lines
    // between them.
    QVERIFY(!ui(w).Picture1->isHidden());
    QVERIFY(ui(w).mnuAlarmOn->isChecked());
}

void tst_Settings::mostRecordsApplied()
{
    // A runaway file: each slot-on record adds a list entry, the first 1000 are taken.
    QByteArray bytes;
    // The records are identical on purpose: a repeated slot record is not merged but adds its own
    // list entry.
    for (int i = 0; i < 3000; ++i)
        bytes += "*ProgoNJa\r\nProgramer\r\n";
    bytes += "*AlrmoN\r\noN\r\n";
    QVERIFY(writeIni(bytes));
    frmTAVI w(m_clock, m_sound, m_boxes);
    // 1000 entries from the records and Random behind them, at index 1000. The alarm record is
    // number 3001, beyond the limit, so the alarm stays off.
    QCOMPARE(ui(w).cmbLanguage->count(), 1001);
    QCOMPARE(ui(w).cmbLanguage->itemText(1000), u"Random"_s);
    QVERIFY(!ui(w).mnuAlarmOn->isChecked());
}

void tst_Settings::clockTypeRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("analog");
    QTest::addColumn<bool>("digitalChecked");
    QTest::addColumn<bool>("analogChecked");
    QTest::addColumn<QString>("saved");
    QTest::newRow("Digital") << "*ClockType\r\nDigital\r\n"_ba << false << true << false
                             << u"Digital"_s;
    QTest::newRow("Analog") << "*ClockType\r\nAnalog\r\n"_ba << true << false << true
                            << u"Analog"_s;
    // Only the beginning of the key line is compared; what follows *ClockT is ignored, and the
    // save writes the usual key again.
    QTest::newRow("any key line beginning *ClockT")
        << "*ClockTypo and more\r\nAnalog\r\n"_ba << true << false << true << u"Analog"_s;
    // Names of faces are compared with their case. The window stays as designed with no entry
    // checked, and the save writes Digital because that face is showing.
    QTest::newRow("analog in lower case changes nothing")
        << "*ClockType\r\nanalog\r\n"_ba << false << false << false << u"Digital"_s;
    // Records are applied in file order, so a later one overrides an earlier one of the same kind.
    QTest::newRow("last record wins") << "*ClockType\r\nAnalog\r\n*ClockType\r\nDigital\r\n"_ba
                                      << false << true << false << u"Digital"_s;
}

void tst_Settings::clockTypeRecord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, analog);
    QFETCH(bool, digitalChecked);
    QFETCH(bool, analogChecked);
    QFETCH(QString, saved);
    QVERIFY(writeIni(bytes));
    frmTAVI w(m_clock, m_sound, m_boxes);
    QCOMPARE(!ui(w).Picture1->isHidden(), analog);
    QCOMPARE(ui(w).lblTime->isHidden(), analog);
    QCOMPARE(ui(w).mnuDigital->isChecked(), digitalChecked);
    QCOMPARE(ui(w).mnuAnalog->isChecked(), analogChecked);
    ui(w).mnuSaveSet->trigger();
    QCOMPARE(savedLines().mid(0, 2), (QStringList{ u"*ClockType"_s, saved }));
}

void tst_Settings::intervalRecord_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("minutes");
    // The columns are the text in the file, the index in intervalEntries(), and the minutes the
    // schedule ends up with.
    QTest::newRow("1hour") << u"1hour"_s << 1 << 60;
    QTest::newRow("1min") << u"1min"_s << 2 << 1;
    QTest::newRow("5min") << u"5min"_s << 4 << 5;
    QTest::newRow("30min") << u"30min"_s << 7 << 30;
    QTest::newRow("Nothing") << u"Nothing"_s << 0 << -1;
    QTest::newRow("unknown name means Nothing") << u"45min"_s << 0 << -1;
    // The value is not trimmed, so a trailing blank makes it an unknown name.
    QTest::newRow("name with a blank means Nothing") << u"5min "_s << 0 << -1;
}

void tst_Settings::intervalRecord()
{
    QFETCH(QString, value);
    QFETCH(int, entry);
    QFETCH(int, minutes);
    QVERIFY(writeIni("*TimeInterval\r\n" + value.toUtf8() + "\r\n"));
    frmTAVI w(m_clock, m_sound, m_boxes);
    QCOMPARE(w.schedule().intervalMinutes(), int16_t(minutes));
    const auto entries = w.intervalEntries();
    // Checks all entries, not just the expected one, since exactly one may carry the check mark.
    for (size_t i = 0; i < entries.size(); ++i)
        QCOMPARE(entries[i]->isChecked(), int(i) == entry);
    // Menu texts contain an ampersand that marks the shortcut letter. It is removed because the
    // label, the list and the file hold the plain name.
    const QString name = entries[size_t(entry)]->text().remove(u'&'); // as shown
    QCOMPARE(ui(w).lblTimeInterval->text(), u"Time Interval  "_s + name);
    QCOMPARE(ui(w).cmbTimeInt->currentText(), name);
    ui(w).mnuSaveSet->trigger();
    QCOMPARE(savedLines().mid(8, 2), (QStringList{ u"*TimeInterval"_s, name }));
}

void tst_Settings::scheduleRecordKeepsItsSpaces_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("caption");
    // The two leading spaces belong to the value. Only this exact text selects the window of
    // hours; any other text, even an empty one, means all day.
    QTest::newRow("schedule window") << u"  Start  End"_s << u"  Start  End"_s;
    QTest::newRow("all day") << u" All Day"_s << u" All Day"_s;
    QTest::newRow("window without its spaces is all day") << u"Start End"_s << u" All Day"_s;
    QTest::newRow("empty is all day") << QString() << u" All Day"_s;
}

void tst_Settings::scheduleRecordKeepsItsSpaces()
{
    QFETCH(QString, value);
    QFETCH(QString, caption);
    QVERIFY(writeIni("*TimeSchedule\r\n" + value.toUtf8() + "\r\n"));
    frmTAVI w(m_clock, m_sound, m_boxes);
    QCOMPARE(ui(w).lblTimeSchedule->text(), caption);
    const bool window = caption == u"  Start  End";
    // The two hour lists are shown just while the schedule window is in use.
    QCOMPARE(!ui(w).Combo1[0]->isHidden(), window);
    QCOMPARE(!ui(w).Combo1[1]->isHidden(), window);
    ui(w).mnuSaveSet->trigger();
    QCOMPARE(savedLines().mid(2, 2), (QStringList{ u"*TimeSchedule"_s, caption }));

    // A second window reads the file the first has just written, so a save that lost the spaces
    // would come back here as all day.
    frmTAVI again(m_clock, m_sound, m_boxes);
    QCOMPARE(ui(again).lblTimeSchedule->text(), caption);
}

void tst_Settings::hourRecordsGoThroughTheListsChange()
{
    // 22 is a valid hour and stays; 30 lies past the last hour and becomes 23, in the list as well
    // as in the schedule.
    QVERIFY(writeIni("*TimeAStart\r\n22\r\n*TimeAEnd\r\n30\r\n"));
    frmTAVI w(m_clock, m_sound, m_boxes);
    QCOMPARE(ui(w).Combo1[0]->currentText(), u"22"_s);
    QCOMPARE(ui(w).Combo1[1]->currentText(), u"23"_s); // clamped by the list's Change
    QCOMPARE(w.schedule().startHour(), int16_t(22));
    QCOMPARE(w.schedule().endHour(), int16_t(23));
    // The save takes the text of the list as typed, blanks and fraction included, not the hour the
    // schedule makes of it.
    ui(w).Combo1[0]->setEditText(u" 7.5 "_s);
    ui(w).mnuSaveSet->trigger();
    QCOMPARE(savedLines().mid(4, 4),
        (QStringList{ u"*TimeAStart"_s, u" 7.5 "_s, u"*TimeAEnd"_s, u"23"_s }));
}

void tst_Settings::slotOnRecordTakesTheTypeFromTheKeyLine()
{
    // The type is the last two characters of the key line, whatever they are: "*Us05oNTh" gives
    // Th, "*Us06oNJpn" gives pn, "*Us07oNJ" gives NJ, and "*ProgoN" gives oN.
    QVERIFY(writeIni("*ProgoN\r\nProgramer\r\n*Us05oNTh\r\nMy voice\r\n*Us06oNJpn\r\nThird\r\n"
                     "*Us07oNJ\r\nFourth\r\n"_ba));
    frmTAVI w(m_clock, m_sound, m_boxes);
    // A slot that is on shows in several places: the menu entry, its caption, and the check box,
    // folder and type in the language dialog. All of them must agree.
    const auto slotIs = [&w](int slot, const QString &caption, const QString &type) {
        const size_t i = size_t(slot);
        return ui(w).mnuSlot[i]->isEnabled() && ui(w).mnuSlot[i]->isVisible()
            && ui(w).mnuSlot[i]->text() == caption && ui(w).LanSet->chkLangSet[i]->isChecked()
            && ui(w).LanSet->txtLanFolder[i]->text() == caption
            && ui(w).LanSet->Combo1[i]->currentText() == type;
    };
    QVERIFY(slotIs(0, u"Programer"_s, u"oN"_s)); // an empty type text reads back as "oN"
    QVERIFY(slotIs(13, u"My voice"_s, u"Th"_s));
    QVERIFY(slotIs(14, u"Third"_s, u"pn"_s)); // a three-letter text loses its first letter
    QVERIFY(slotIs(15, u"Fourth"_s, u"NJ"_s));
    QCOMPARE(listItems(ui(w).cmbLanguage),
        (QStringList{ u"Programer"_s, u"My voice"_s, u"Third"_s, u"Fourth"_s, u"Random"_s }));
    // The type text is written whole behind the key.
    ui(w).LanSet->Combo1[13]->setEditText(u"Fr"_s);
    // On saving, the type follows "oN" in the key line. "oN" read as a type is written as
    // "*ProgoNoN" and reads back as oN again, so it no longer changes.
    ui(w).mnuSaveSet->trigger();
    const QStringList lines = savedLines();
    QCOMPARE(lines.mid(slotLine(0), 2), (QStringList{ u"*ProgoNoN"_s, u"Programer"_s }));
    QCOMPARE(lines.mid(slotLine(13), 2), (QStringList{ u"*Us05oNFr"_s, u"My voice"_s }));
    QCOMPARE(lines.mid(slotLine(14), 2), (QStringList{ u"*Us06oNpn"_s, u"Third"_s }));
    // A slot that is off is written with oFF and without a type, but with its folder.
    QCOMPARE(lines.mid(slotLine(1), 2), (QStringList{ u"*JapaoFF"_s, u"Japanese"_s }));
}

void tst_Settings::hiddenFolderTextSurvivesARestartItsTypeDoesNot()
{
    QVERIFY(writeIni(example()));
    {
        // The braces destroy the first window before the second starts, as in a restart.
        frmTAVI w(m_clock, m_sound, m_boxes);
        // Slots 9 and 3 are both off in the example, so these texts are changed while their
        // entries are hidden.
        ui(w).LanSet->txtLanFolder[9]->setText(u"Stored away"_s);
        ui(w).LanSet->Combo1[9]->setEditText(u"Fr"_s);
        ui(w).LanSet->Combo1[3]->setEditText(u"Ru"_s);
        ui(w).mnuSaveSet->trigger();
    }
    frmTAVI w(m_clock, m_sound, m_boxes);
    QCOMPARE(ui(w).LanSet->txtLanFolder[9]->text(), u"Stored away"_s);
    QVERIFY(!ui(w).mnuSlot[9]->isEnabled());
    // The key line of a slot that is off carries no type, so both slots return to their built-in
    // types, while the folder has its own line and is kept.
    QCOMPARE(ui(w).LanSet->Combo1[9]->currentText(), u"Ja"_s);
    QCOMPARE(ui(w).LanSet->Combo1[3]->currentText(), u"En"_s);
}

void tst_Settings::languageRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("checked");
    QTest::addColumn<QString>("saved");
    // The record names the entry by a fixed identifier, not by its folder. The slot record came
    // first, so the entry already says British when it is chosen, and English is saved again.
    QTest::newRow("after its slot record: the folder name")
        << "*EngloNEn\r\nBritish\r\n*Language\r\nEnglish\r\n"_ba << u"British"_s << 2
        << u"English"_s;
    // Here the entry is chosen while it still has its design caption. The slot record then renames
    // it to British, but the voice keeps the folder English, and Programer is what the save
    // writes.
    QTest::newRow("before its slot record: the design caption")
        << "*Language\r\nEnglish\r\n*EngloNEn\r\nBritish\r\n"_ba << u"English"_s << 2
        << u"Programer"_s;
    // A slot that is off cannot be clicked in the menu, yet a record can still choose it.
    QTest::newRow("a hidden slot")
        << "*Language\r\nGerman\r\n"_ba << u"German"_s << 3 << u"German"_s;
    // User00 is the identifier of the Random entry, which is no slot and has no folder of its own.
    QTest::newRow("Random") << "*Language\r\nUser00\r\n"_ba << u"Random"_s << voices::RandomEntry
                            << u"User00"_s;
    QTest::newRow("a user slot") << "*Us20oNEn\r\nLast\r\n*Language\r\nUser20\r\n"_ba << u"Last"_s
                                 << 28 << u"User20"_s;
    QTest::newRow("a name of no entry selects Programer")
        << "*Language\r\nKlingon\r\n"_ba << u"Programer"_s << 0 << u"Programer"_s;
    QTest::newRow("a folder name is no identifier")
        << "*JapaoNJa\r\nNihongo\r\n*Language\r\nNihongo\r\n"_ba << u"Programer"_s << 0
        << u"Programer"_s;
}

void tst_Settings::languageRecord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, folder);
    QFETCH(int, checked);
    QFETCH(QString, saved);
    QVERIFY(writeIni(bytes));
    frmTAVI w(m_clock, m_sound, m_boxes);
    // The folder, the checked menu entry and the text of the list are three views of one choice
    // and have to agree after start-up.
    QCOMPARE(w.voice().folder(), folder);
    QCOMPARE(checkedVoiceEntry(w), checked);
    QCOMPARE(ui(w).cmbLanguage->currentText(), folder);
    ui(w).mnuSaveSet->trigger();
    QCOMPARE(savedLines().mid(68, 2), (QStringList{ u"*Language"_s, saved }));
}

void tst_Settings::typedFolderIsSavedAsProgramer()
{
    QVERIFY(writeIni(example()));
    frmTAVI w(m_clock, m_sound, m_boxes);
    // Typing changes the voice at once, but the file can only name an entry, so a folder that
    // belongs to none is saved as Programer.
    ui(w).cmbLanguage->setEditText(u"Typed in"_s);
    QCOMPARE(w.voice().folder(), u"Typed in"_s);
    ui(w).mnuSaveSet->trigger();
    QCOMPARE(savedLines().mid(68, 2), (QStringList{ u"*Language"_s, u"Programer"_s }));
}

void tst_Settings::alarmRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("on");
    // "on" is recognised in any mix of case.
    for (const char *value : { "oN", "on", "On", "ON" })
        QTest::addRow("%s", value) << "*AlrmoN\r\n" + QByteArray(value) + "\r\n" << true;
    // None of these is exactly "on": blanks are not trimmed, and "0N" begins with a zero.
    for (const char *value : { "oFF", "0N", "on ", " ON", "yes", "" })
        QTest::addRow("'%s'", value) << "*AlrmoN\r\n" + QByteArray(value) + "\r\n" << false;
    // An on record acts like a click on the menu entry, so it toggles the alarm: two of them leave
    // it off.
    QTest::newRow("two records switch it on and off")
        << "*AlrmoN\r\noN\r\n*AlrmoN\r\nON\r\n"_ba << false;
    // The off record does nothing. The first record switches the alarm on and the third switches
    // it off again; if the middle one had switched it off, the alarm would end up on.
    QTest::newRow("an off record between two on records")
        << "*AlrmoN\r\non\r\n*AlrmoN\r\noFF\r\n*AlrmoN\r\nOn\r\n"_ba << false;
}

void tst_Settings::alarmRecord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, on);
    QVERIFY(writeIni(bytes));
    frmTAVI w(m_clock, m_sound, m_boxes);
    QCOMPARE(ui(w).mnuAlarmOn->isChecked(), on);
    QCOMPARE(ui(w).chkAlarmOn->isChecked(), on);
    ui(w).mnuSaveSet->trigger();
    QCOMPARE(savedLines().mid(70, 2), (QStringList{ u"*AlrmoN"_s, on ? u"oN"_s : u"oFF"_s }));
}

void tst_Settings::alarmTimeRecord_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("alarmTime");
    QTest::addColumn<QString>("label");
    // The hour is filled up to two digits, and that form is what the box, the label and the next
    // save use.
    QTest::newRow("on, then the time")
        << "*AlrmoN\r\noN\r\n*AlmTim\r\n7:30\r\n"_ba << u"07:30"_s << u"alarm 07:30"_s;
    QTest::newRow("off") << "*AlrmoN\r\noFF\r\n*AlmTim\r\n19:05\r\n"_ba << u"19:05"_s
                         << u"alarm OFF"_s;
    // Text that is no time of day leaves the alarm time empty, and the save then writes an empty
    // value line.
    QTest::newRow("no time of day") << "*AlmTim\r\nText1\r\n"_ba << QString() << u"alarm OFF"_s;
}

void tst_Settings::alarmTimeRecord()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, alarmTime);
    QFETCH(QString, label);
    QVERIFY(writeIni(bytes));
    frmTAVI w(m_clock, m_sound, m_boxes);
    QCOMPARE(w.alarm().time(), alarmTime);
    QCOMPARE(ui(w).txtAlarmTime->text(), alarmTime);
    QCOMPARE(ui(w).lblAlarmTime->text(), label);
    ui(w).mnuSaveSet->trigger();
    QCOMPARE(savedLines().mid(72, 2), (QStringList{ u"*AlmTim"_s, alarmTime }));
}

void tst_Settings::saveWritesWhatTheWindowHolds()
{
    QVERIFY(writeIni(example()));
    frmTAVI w(m_clock, m_sound, m_boxes);
    ui(w).mnuAnalog->trigger();
    ui(w).mnu15Min->trigger();
    // The example uses the window of hours, so one click switches the schedule to all day.
    w.lblTimeSchedule_Click();
    ui(w).Combo1[0]->setEditText(u"22"_s);
    // An end hour before the start hour is kept as it is; 22 and 5 are both valid hours and are
    // saved unchanged.
    ui(w).Combo1[1]->setEditText(u"5"_s);
    ui(w).LanSet->Combo1[1]->setEditText(u"Fr"_s); // typed into a row, the dialog never applied
    ui(w).LanSet->Combo1[2]->setEditText(u"Eng"_s);
    // Slot 3 is off, but its folder is part of the saved settings all the same.
    ui(w).LanSet->txtLanFolder[3]->setText(u"Deutsch"_s);
    ui(w).mnuSlot[2]->trigger();
    ui(w).txtAlarmTime->setText(u"6:05"_s);
    ui(w).mnuAlarmOn->trigger();

    // The expected file starts as the example and only the lines touched above are replaced, so a
    // save that disturbed any other line would fail too.
    QStringList expected = QString::fromUtf8(example()).split(u"\r\n"_s);
    expected.removeLast();
    expected[1] = u"Analog"_s;
    expected[3] = u" All Day"_s;
    expected[5] = u"22"_s;
    expected[7] = u"5"_s;
    expected[9] = u"15min"_s;
    expected[slotLine(1)] = u"*JapaoNFr"_s;
    expected[slotLine(2)] = u"*EngloNEng"_s;
    expected[slotLine(3) + 1] = u"Deutsch"_s;
    expected[69] = u"English"_s;
    expected[71] = u"oN"_s;
    expected[73] = u"06:05"_s;

    ui(w).mnuSaveSet->trigger();
    QCOMPARE(savedIni(), joinLines(expected));
    QVERIFY(m_boxes.shown.isEmpty());
}

void tst_Settings::endSaveSettingSavesThenEnds()
{
    QVERIFY(writeIni(example()));
    frmTAVI w(m_clock, m_sound, m_boxes);
    // A window that was never shown already counts as hidden, so it is shown first; otherwise the
    // check after the command would prove nothing.
    w.show();
    ui(w).mnuSlot[0]->trigger();
    ui(w).mnuEndSaveSet->trigger();
    QVERIFY(w.isHidden());
    QCOMPARE(savedLines().mid(68, 2), (QStringList{ u"*Language"_s, u"Programer"_s }));
    QVERIFY(m_boxes.shown.isEmpty());
}

void tst_Settings::closeBoxAsksOnlyWhenChanged_data()
{
    QTest::addColumn<bool>("withFile"); // the example file, or none
    // Each number adds to the one before it only for 1 and 2; 3 means changed and then saved from
    // the menu before closing.
    QTest::addColumn<int>("change"); // 0 none, 1 a voice chosen, 2 chosen and chosen back, 3 saved
    QTest::addColumn<QList<int16_t>>("answers"); // empty: no question expected
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved"); // the file holds the change afterwards
    const QList<int16_t> none;
    for (const bool withFile : { true, false }) {
        const char *file = withFile ? "file" : "no file";
        QTest::addRow("%s, unchanged: no question", file) << withFile << 0 << none << true << false;
        QTest::addRow("%s, changed and changed back: no question", file)
            << withFile << 2 << none << true << false;
        QTest::addRow("%s, changed and saved: no question", file)
            << withFile << 3 << none << true << true;
        QTest::addRow("%s, changed, Save", file)
            << withFile << 1 << QList<int16_t>{ MessageBoxes::Yes } << true << true;
        QTest::addRow("%s, changed, Don't Save", file)
            << withFile << 1 << QList<int16_t>{ MessageBoxes::No } << true << false;
        QTest::addRow("%s, changed, Cancel keeps the clock open", file)
            << withFile << 1 << QList<int16_t>{ MessageBoxes::Cancel } << false << false;
    }
}

void tst_Settings::closeBoxAsksOnlyWhenChanged()
{
    QFETCH(bool, withFile);
    QFETCH(int, change);
    QFETCH(QList<int16_t>, answers);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    if (withFile)
        QVERIFY(writeIni(example()));
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.show();
    // Without a file the expected content is the marker that savedIni returns, so the last
    // comparison then proves that no file was made.
    const QByteArray before = withFile ? savedIni() : QByteArray("<unreadable>");
    if (change >= 1)
        ui(w).mnu30Min->trigger();
    // The way back depends on the start: the example has 1hour, entry 1, while no file means no
    // interval, for which entry 0 is chosen. That must count as unchanged although no interval
    // entry was checked at first.
    if (change == 2)
        w.mnuInterval_Click(withFile ? 1 : 0); // back to 1hour, or to Nothing
    if (change == 3)
        ui(w).mnuSaveSet->trigger();
    // The fake boxes give these answers in place of a user, so no question blocks the test.
    m_boxes.answers = answers;

    // close() returns false when the window refuses the close event, which is how Cancel keeps the
    // clock open.
    QCOMPARE(w.close(), closes);
    QCOMPARE(w.isHidden(), closes);
    if (answers.isEmpty()) {
        QVERIFY(m_boxes.shown.isEmpty());
    } else {
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY(m_boxes.shown[0].question);
        QCOMPARE(m_boxes.shown[0].text, u"Save the changed settings?"_s);
    }
    if (saved)
        QCOMPARE(savedLines().mid(8, 2), (QStringList{ u"*TimeInterval"_s, u"30min"_s }));
    else
        QCOMPARE(savedIni(), before);

    // Cancel: the clock goes on, and the next close asks again.
    if (!closes) {
        QVERIFY(ui(w).Timer2->isActive());
        // The boxes shown so far are not cleared, so the second question makes the count 2.
        m_boxes.answers = { MessageBoxes::No };
        QVERIFY(w.close());
        QCOMPARE(m_boxes.shown.size(), 2);
    }
}

void tst_Settings::closeBoxKeepsTheClockOpenWhenTheSaveFails()
{
    QVERIFY(QDir().mkdir(IniName)); // a folder of that name: no file can be saved there
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.show();
    ui(w).mnu30Min->trigger();
    m_boxes.answers = { MessageBoxes::Yes };
    // The user asked to save and the save failed, so closing now would lose the change; the close
    // is refused.
    QVERIFY(!w.close());
    QVERIFY(!w.isHidden());
    QCOMPARE(m_boxes.shown.size(), 2); // the question, then why the save failed
    QVERIFY(!m_boxes.shown[1].question);
    QVERIFY(w.settingsChanged()); // nothing lost: the next close asks again
}

void tst_Settings::endNeitherAsksNorSaves()
{
    QVERIFY(writeIni(example()));
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.show();
    // A change is pending here, so a close through the close box would have asked. The End command
    // must leave without a question and without touching the file.
    ui(w).mnu30Min->trigger();
    ui(w).mnuEnd->trigger();
    QVERIFY(w.isHidden());
    QVERIFY(m_boxes.shown.isEmpty());
    QCOMPARE(savedIni(), example());
}

void tst_Settings::sessionEndSavesChangesWithoutAsking_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("changed: saved") << true;
    QTest::newRow("unchanged: the file is left alone") << false;
}

void tst_Settings::sessionEndSavesChangesWithoutAsking()
{
    QFETCH(bool, changed);
    frmTAVI w(m_clock, m_sound, m_boxes);
    w.show();
    if (changed)
        ui(w).mnu30Min->trigger();
    w.saveChangedSettings();
    QVERIFY(m_boxes.shown.isEmpty());
    // No file exists at the start, so its presence afterwards tells exactly whether something was
    // saved.
    QCOMPARE(QFile::exists(IniName), changed);
    if (changed)
        QCOMPARE(savedLines().mid(8, 2), (QStringList{ u"*TimeInterval"_s, u"30min"_s }));
    // Afterwards the close box, as the session closes the window, asks nothing.
    QVERIFY(w.close());
    QVERIFY(m_boxes.shown.isEmpty());
}

void tst_Settings::saveSettingSaysItSaved()
{
    frmTAVI w(m_clock, m_sound, m_boxes);
    const QString dateCaption = w.windowTitle();
    // Saved twice in a row on purpose: the second save happens while the notice is still in the
    // caption, and must neither repeat the prefix nor take the notice for the caption to restore.
    ui(w).mnuSaveSet->trigger();
    ui(w).mnuSaveSet->trigger();
    QCOMPARE(w.windowTitle(), u"Settings saved - "_s + dateCaption);
    QVERIFY(m_boxes.shown.isEmpty()); // nothing to close
    // A few seconds later the caption is the date again.
    auto *timer = w.findChild<QTimer *>(u"tmrSavedCaption"_s);
    QVERIFY(timer && timer->isActive() && timer->isSingleShot());
    QVERIFY(timer->interval() >= 2000 && timer->interval() <= 10000);
    // Fires the timer's signal by name at once, so the test need not wait for the seconds to pass.
    QMetaObject::invokeMethod(timer, "timeout");
    QCOMPARE(w.windowTitle(), dateCaption);
}

void tst_Settings::failedSaveKeepsTheFileAndTellsTheUser_data()
{
    QTest::addColumn<Trap>("trap");
    QTest::newRow("read-only folder") << Trap::ReadOnlyFolder;
    QTest::newRow("write cut off half-way") << Trap::WriteCutOff;
    QTest::newRow("full filesystem") << Trap::FullFilesystem;
    QTest::newRow("a folder named tavi01.ini") << Trap::FolderOfThatName;
    QTest::newRow("a link to a device") << Trap::LinkToDevice;
    QTest::newRow("a link to a pipe") << Trap::LinkToPipe;
    QTest::newRow("a link to another user's file") << Trap::LinkToOthersFile;
}

void tst_Settings::failedSaveKeepsTheFileAndTellsTheUser()
{
    QFETCH(Trap, trap);
    // The save goes to a folder of its own inside the scratch folder. The targets of the links lie
    // beside it, so the list of its entries shows only what the save itself leaves behind.
    const QString home = m_dir->filePath(u"home"_s);
    QVERIFY(QDir().mkdir(home));
    // Declared outside the switch so that the folder stays read-only until the test function
    // returns. Its destructor then gives the rights back before cleanup removes the scratch
    // folder.
    traps::ReadOnlyFolder readOnly;
    switch (trap) {
    case Trap::ReadOnlyFolder:
        if (!readOnly.make(home, IniName, example()))
            QSKIP("a folder cannot be made read-only here");
        break;
    case Trap::WriteCutOff:
        // Only the file is prepared here; the size limit is set later, around each command alone.
        QVERIFY(writeIni(example(), home + u'/' + IniName));
        break;
    case Trap::FullFilesystem:
        if (!traps::mountTmpfs(home, 16 * 1024))
            QSKIP("mounting a tmpfs is not permitted here");
        // Noted right after the mount, so that cleanup unmounts it even if one of the next checks
        // fails.
        m_mounted = home;
        QVERIFY(writeIni(example(), home + u'/' + IniName));
        // The file goes in first and the rest of the space is filled afterwards, so the example is
        // complete but a save finds no room.
        traps::fillUp(home);
        break;
    case Trap::FolderOfThatName:
        QVERIFY(QDir().mkdir(home + u'/' + IniName));
        break;
    case Trap::LinkToDevice:
        if (!oddfiles::makeDevice(m_dir->filePath(u"target"_s)))
            TAVI_SKIP_OR_FAIL("making a device node is not permitted here");
        break;
    case Trap::LinkToPipe:
        QVERIFY(oddfiles::makePipe(m_dir->filePath(u"target"_s)));
        break;
    case Trap::LinkToOthersFile:
        if (!oddfiles::makeOthersFile(m_dir->filePath(u"target"_s), example()))
            TAVI_SKIP_OR_FAIL("a file cannot be given to another user here");
        break;
    }
    const bool linked = trap >= Trap::LinkToDevice;
    // The link is relative to its own folder: ../target from home is the target made in the
    // scratch folder.
    if (linked)
        QCOMPARE(::symlink("../target", QFile::encodeName(home + u'/' + IniName).constData()), 0);
    // Both states are recorded before the window exists and compared after the saves. For the
    // traps without a link, the state of the target is not used.
    const oddfiles::NodeState target = oddfiles::stateOf(m_dir->filePath(u"target"_s));
    const oddfiles::NodeState link = oddfiles::stateOf(home + u'/' + IniName);
    // The window looks for tavi01.ini in the current folder, so this has to come before it is
    // built.
    QVERIFY(QDir::setCurrent(home));
    const QStringList before = traps::entries(home);

    frmTAVI w(m_clock, m_sound, m_boxes);
    w.show();
    ui(w).mnuSlot[0]->trigger(); // something to save
    // The limit lives only while the command runs, so other writes of the process are not cut. The
    // example has 74 line ends, 148 bytes in themselves, so a save is sure to cross 100 bytes.
    const auto save = [&w, trap](QAction *command) {
        if (trap == Trap::WriteCutOff) {
            const traps::FileSizeLimit limit(100);
            command->trigger();
        } else {
            command->trigger();
        }
    };
    save(ui(w).mnuSaveSet);
    // Both commands save, and each has to report its failure; the second must also refuse to end
    // the clock.
    save(ui(w).mnuEndSaveSet);

    QCOMPARE(m_boxes.shown.size(), 2);
    for (const FakeMessageBoxes::Shown &box : std::as_const(m_boxes.shown)) {
        QCOMPARE(box.icon, MessageBoxes::Icon::Warning);
        QCOMPARE(box.title, u"TAVI107"_s);
        QVERIFY2(box.text.contains(IniName), qPrintable(box.text));
        QVERIFY(!box.question);
    }
    QVERIFY(!w.isHidden()); // End(Save Setting) did not end: nothing is lost
    // The same names as before: no temporary file is left over from either attempt.
    QCOMPARE(traps::entries(home), before);
    if (trap == Trap::FolderOfThatName || linked) {
        // Told as a folder of that name is: not a file of the user's own, left as it is.
        QVERIFY2(m_boxes.shown.first().text.contains(u"tavi01.ini is not a plain file of your own"),
            qPrintable(m_boxes.shown.first().text));
        // The link is still the same link and what it points to is unchanged, so the save neither
        // followed the link nor replaced it.
        QCOMPARE(oddfiles::stateOf(IniName), link);
        QCOMPARE(oddfiles::stateOf(m_dir->filePath(u"target"_s)), target);
    }
    if (trap == Trap::FolderOfThatName)
        QVERIFY(QFileInfo(IniName).isDir());
    else if (!linked)
        QCOMPARE(savedIni(), example());

    // The same window saves again without the limit. It still holds the voice chosen before the
    // failures, so Programer reaches the file and the clock ends.
    if (trap == Trap::WriteCutOff) {
        // Once the disk takes it again, the settings are all still there to save.
        ui(w).mnuEndSaveSet->trigger();
        QVERIFY(w.isHidden());
        QCOMPARE(savedLines().mid(68, 2), (QStringList{ u"*Language"_s, u"Programer"_s }));
    }
}

QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
