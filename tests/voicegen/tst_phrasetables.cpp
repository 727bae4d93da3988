// The phrase tables of the built-in voices against their grammars: each names exactly the clips
// its grammar plays, and the clips of a time, read in turn, say that time as people say it.
#include "VoicegenSupport.h"

#include "speech/grammars/Grammar.h"

#include <QTest>
#include <QTime>

// Two data-driven tests read the shipped tables by language and take the matching type code from
// builtInVoices(). One compares a table's clip names with the grammar's clip set. The other turns
// a clock time into the grammar's input fields, asks ClipsFor for the steps and replaces each clip
// name by its text, so a wrong step and a wrong table row both show up as a wrong sentence.
class tst_PhraseTables : public QObject
{
    Q_OBJECT
private slots:
    void coversTheClipSet_data();
    void coversTheClipSet();
    void timeReadsRight_data();
    void timeReadsRight();
};

namespace {

QString tablePath(const QString &language)
{
    return QDir(QStringLiteral(TAVI_VOICES_DIR)).filePath(language + u".tsv"_s);
}

// Scans the built-in voices and returns the type code of the first one with this language; a
// language none of them has gives an empty string.
QString typeOf(const QString &language)
{
    for (const BuiltInVoice &v : builtInVoices()) {
        if (v.language == language)
            return v.typeCode;
    }
    return {};
}

} // namespace

void tst_PhraseTables::coversTheClipSet_data()
{
    QTest::addColumn<QString>("language");
    for (const BuiltInVoice &v : builtInVoices())
        QTest::newRow(qPrintable(v.folder)) << v.language;
}

void tst_PhraseTables::coversTheClipSet()
{
    QFETCH(QString, language);
    const QMap<QString, QString> table = readPhraseTable(tablePath(language));
    QStringList names = table.keys();
    names.sort();
    // QCOMPARE goes by position, so the clip set has to arrive sorted and without duplicates to
    // equal the sorted map keys.
    QCOMPARE(names, speech::ClipSet(typeOf(language)));
    // Matching names say nothing about the texts; a row holding only blanks would leave a clip
    // with nothing to say.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(it.key()));
}

void tst_PhraseTables::timeReadsRight_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("sentence");
    auto row = [](const char *language, int h, int m, const QString &sentence) {
        QTest::addRow("%s %02d:%02d", language, h, m)
            << QString::fromLatin1(language) << QTime(h, m) << sentence;
    };
    row("en", 7, 0, u"seven o'clock"_s);
    row("en", 7, 5, u"seven oh five"_s);
    row("en", 7, 11, u"seven eleven"_s);
    // A whole ten can be worded differently from a ten before a unit: 20 ends in "exactly", while
    // 45 runs on as "forty five".
    row("en", 7, 20, u"seven twenty exactly"_s);
    row("en", 7, 45, u"seven forty five"_s);
    row("en", 0, 10, u"twelve ten"_s);
    row("ja", 7, 0, u"しちじ"_s);
    row("ja", 7, 5, u"しちじ ごふん"_s);
    row("ja", 7, 11, u"しちじ じゅう いっぷん"_s);
    row("ja", 7, 20, u"しちじ にじゅう ぷん"_s);
    row("ja", 7, 45, u"しちじ よんじゅう ごふん"_s);
    row("ja", 16, 8, u"よじ はっぷん"_s);
    row("de", 7, 0, u"sieben Uhr"_s);
    row("de", 7, 5, u"sieben Uhr fünf"_s);
    row("de", 7, 21, u"sieben Uhr einund zwanzig"_s);
    row("de", 7, 45, u"sieben Uhr fünfund vierzig"_s);
    row("de", 13, 10, u"ein Uhr zehn"_s);
    row("de", 12, 30, u"zwölf Uhr dreißig"_s);
    row("ko", 7, 5, u"일곱 시 오 분"_s);
    row("ko", 7, 20, u"일곱 시 이십 분"_s);
    row("ko", 7, 30, u"일곱 시 반"_s);
    row("ko", 7, 31, u"일곱 시 삼십 일 분"_s);
    row("ko", 23, 0, u"열한 시"_s);
    row("cmn", 7, 5, u"七点 五分"_s);
    row("cmn", 7, 30, u"七点 半"_s);
    row("cmn", 7, 45, u"七点 四十 五分"_s);
    row("cmn", 14, 10, u"两点 十 分"_s);
    row("fr", 7, 0, u"sept"_s);
    row("fr", 7, 20, u"sept vingt"_s);
    row("fr", 7, 21, u"sept vingt et une"_s);
    row("fr", 7, 45, u"sept quarante cinq"_s);
    row("fr", 13, 31, u"une trente et une"_s);
    row("es", 7, 0, u"las siete"_s);
    row("es", 7, 5, u"las siete y cinco"_s);
    row("es", 7, 15, u"las siete y cuarto"_s);
    row("es", 7, 20, u"las siete y veinte minutos"_s);
    row("es", 7, 30, u"las siete y media"_s);
    row("es", 7, 45, u"las siete y cuarenta y cinco"_s);
    row("es", 13, 1, u"la una y uno"_s);
    row("it", 0, 0, u"dodici"_s);
    row("it", 7, 5, u"sette e cinque"_s);
    row("it", 7, 11, u"sette undici"_s);
    row("it", 7, 20, u"sette e venti"_s);
    row("it", 7, 45, u"sette e quaranta cinque"_s);
    row("da", 7, 0, u"klokken syv"_s);
    row("da", 7, 5, u"fem over syv"_s);
    row("da", 7, 15, u"kvart over syv"_s);
    row("da", 7, 20, u"præcis tyve over syv"_s);
    row("da", 7, 45, u"fem og fyrre over syv"_s);
    row("da", 13, 21, u"en og tyve over et"_s);
    row("ru", 7, 5, u"семь пять"_s);
    row("ru", 7, 21, u"семь двадцать один"_s);
    row("ru", 7, 40, u"семь сорок"_s);
    row("ru", 13, 21, u"один двадцать один"_s);
    // Thai hour names depend on the half of the day: hour 12 with AM is midnight, hour 12 with PM
    // is noon.
    row("th", 0, 5, u"เที่ยงคืน ห้านาที"_s);
    row("th", 3, 10, u"ตีสาม สิบ นาที"_s);
    row("th", 7, 5, u"เจ็ดโมงเช้า ห้านาที"_s);
    row("th", 12, 0, u"เที่ยงวัน"_s);
    row("th", 13, 21, u"บ่ายโมง ยี่สิบ เอ็ดนาที"_s);
    row("th", 19, 0, u"หนึ่งทุ่ม"_s);
}

void tst_PhraseTables::timeReadsRight()
{
    QFETCH(QString, language);
    QFETCH(QTime, time);
    QFETCH(QString, sentence);
    const QMap<QString, QString> table = readPhraseTable(tablePath(language));
    QVERIFY(!table.isEmpty());
    // Hours 0 and 12 both give 12, and 23 gives 11; only AM or PM keeps midnight and noon apart.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    // For 07:05 the fields are 07, 0, 5 and AM: the hour is padded to two digits, the minute is
    // split into tens and units.
    const speech::TimeFields fields{ u"%1"_s.arg(hour12, 2, 10, QChar(u'0')),
        QString::number(time.minute() / 10), QString::number(time.minute() % 10),
        time.hour() < 12 ? u"AM"_s : u"PM"_s };
    QStringList words;
    // A clip absent from the table leaves its name in the sentence, so the failed comparison shows
    // which one is lacking.
    for (const speech::ClipStep &step : speech::ClipsFor(typeOf(language), fields))
        words.append(table.value(step.name, u"<%1 missing>"_s.arg(step.name)));
    QCOMPARE(words.join(u' '), sentence);
}

QTEST_GUILESS_MAIN(tst_PhraseTables)
#include "tst_phrasetables.moc"
