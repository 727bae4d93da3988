// A clip whose file never answers (as on a hung network mount) holds nothing up: the
// announcement gives it up within the output's bound, tells the user, and the window handles
// input meanwhile; later clips are read by a fresh thread.
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "ScratchDir.h"
#include "ToneVoice.h"
#include "WindowUi.h"
#include "speech/PulseOutput.h"
#include "speech/grammars/Grammar.h"
#include "window/Notices.h"
#include "window/frmTAVI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;
using speech::Announcer;

namespace {

constexpr int BoundMs = 400;

// A read that does not return until released, for the clips it is told to hold.
struct HungRead
{
    std::mutex mutex;
    std::condition_variable released;
    bool holding = true;
    int held = 0;

    speech::DecodeResult decode(const QString &path, const speech::StreamFormat &format)
    {
        if (path.endsWith(u"h.wav")) {
            std::unique_lock lock(mutex);
            ++held;
            released.wait(lock, [this] { return !holding; });
        }
        return speech::decodeClip(path, format);
    }
    void release()
    {
        {
            const std::lock_guard lock(mutex);
            holding = false;
        }
        released.notify_all();
    }
};

} // namespace

class tst_StuckDecode : public QObject
{
    Q_OBJECT
private slots:
    void hungClipIsGivenUpInTimeAndTheWindowAnswers();
};

void tst_StuckDecode::hungClipIsGivenUpInTimeAndTheWindowAnswers()
{
    ScratchDir dir;
    QVERIFY(dir.isValid());
    ToneVoice voice(dir.filePath(u"V"_s), speech::ClipSet(u"Ja"), 50);
    QVERIFY(voice.write());
    auto hung = std::make_shared<HungRead>();
    auto sound = std::make_unique<speech::PulseOutput>(
        BoundMs, [hung](const QString &path, const speech::StreamFormat &format) {
            return hung->decode(path, format);
        });
    FakeClock clock(QDateTime(QDate(2024, 3, 5), QTime(7, 45, 0)));
    FakeMessageBoxes boxes;
    frmTAVI w(clock, *sound, boxes);
    w.notices().setPresenter({}); // standard error only
    w.EnableVoiceSlot(1, u"V"_s);
    w.mnuVoice_Click(1);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    ui(w).cmdNowTime->setFocus();

    // While the clip is being read the user moves on with Tab: the window answers at once.
    QWidget *focusWhileReading = nullptr;
    QTimer::singleShot(BoundMs / 4, &w, [&] {
        QTest::keyClick(&w, Qt::Key_Tab);
        focusWhileReading = QApplication::focusWidget();
    });
    QElapsedTimer took;
    took.start();
    const Announcer::Result said = w.speakTimeNow(Announcer::Source::Time);
    const qint64 tookMs = took.elapsed();
    QCOMPARE(said.outcome, Announcer::Outcome::Unplayable);
    QVERIFY2(tookMs < BoundMs + 1000, qPrintable(u"took %1 ms"_s.arg(tookMs)));
    QVERIFY(focusWhileReading && focusWhileReading != ui(w).cmdNowTime);
    QCOMPARE(w.notices().told().size(), 1);
    QVERIFY2(w.notices().told().constFirst().contains(u"07h.wav"),
        qPrintable(w.notices().told().constFirst()));
    QVERIFY(w.notices().told().constFirst().contains(u"not read within"));
    QCOMPARE(hung->held, 1);

    // The stuck thread is not asked again: the next announcement's clips are read by another,
    // which gives the hour clip up in time as well, and the others read at once.
    QElapsedTimer again;
    again.start();
    QCOMPARE(w.speakTimeNow(Announcer::Source::Time).outcome, Announcer::Outcome::Unplayable);
    QVERIFY(again.elapsed() < BoundMs + 1000);
    QCOMPARE(hung->held, 2);

    // Once the mount answers again the voice speaks.
    hung->release();
    QCOMPARE(w.speakTimeNow(Announcer::Source::Time).outcome, Announcer::Outcome::Spoken);
    QVERIFY(!ui(w).cmdNowTime->isHidden());
}

QTEST_MAIN(tst_StuckDecode)
#include "tst_stuckdecode.moc"
