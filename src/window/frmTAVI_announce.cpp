// The announcement pipeline: the two Time buttons, random voice, type lookup, dispatch.
#include "window/frmTAVI.h"

#include "speech/RandomVoice.h"
#include "speech/SoundOutput.h"
#include "speech/grammars/Grammar.h"
#include "voices/LookupOrder.h"
#include "window/Notices.h"
#include "window/frmLanSet.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

using namespace Qt::StringLiterals;
using speech::Announcer;

namespace {

// One generator for the whole run, never seeded: the same voices in the same order after
// every start.
speech::UniformRandom &voiceRandom()
{
    static speech::UniformRandom generator;
    return generator;
}

struct Grammar
{
    QStringView code;
    void (frmTAVI::*speak)();
};

// Whole-string, case-sensitive, in this order; anything else speaks Ja.
const std::array<Grammar, 10> Dispatch{ {
    { u"Ja", &frmTAVI::SpeakJa },
    { u"En", &frmTAVI::SpeakEn },
    { u"Th", &frmTAVI::SpeakTh },
    { u"Da", &frmTAVI::SpeakDa },
    { u"It", &frmTAVI::SpeakIt },
    { u"Ge", &frmTAVI::SpeakGe },
    { u"Ta", &frmTAVI::SpeakTa },
    { u"Sp", &frmTAVI::SpeakSp },
    { u"Fr", &frmTAVI::SpeakFr },
    { u"Ru", &frmTAVI::SpeakRu },
} };

// The voice as it was is put back once the clips are named: the voice drawn for Random serves
// this one announcement, and a voice the user picks while it plays is left as picked.
class KeepFolder
{
public:
    explicit KeepFolder(voices::CurrentVoice &voice)
        : m_voice(voice)
        , m_folder(voice.folder())
    {
    }
    ~KeepFolder() { m_voice.setFolder(m_folder); }
    KeepFolder(const KeepFolder &) = delete;
    KeepFolder &operator=(const KeepFolder &) = delete;

private:
    voices::CurrentVoice &m_voice;
    const QString m_folder;
};

const Grammar &grammarFor(const QString &langType)
{
    for (const Grammar &g : Dispatch) {
        if (langType == g.code)
            return g;
    }
    return Dispatch[0]; // anything else speaks Ja
}
} // namespace

void frmTAVI::cmdNowTime_Click()
{
    speak(Announcer::Source::Time, cmdNowTime, [this] { gatherTimeNow(); });
}

void frmTAVI::gatherTimeNow()
{
    KeepFolder kept(m_voice);
    PickRandomVoice();
    mmctlWavFile.Wait = false;
    TimeText = FormatClockTime(currentTimeText());
    HourText = TimeText.mid(3, 2);
    MinTen = TimeText.mid(6, 1);
    MinOne = TimeText.mid(7, 1);
    mmctlWavFile.Notify = true;
    LookUpLangType();
    SpeakByType();
}

Announcer::Result frmTAVI::speakTimeNow(Announcer::Source source)
{
    // As the Time button: only while it is there to press.
    if (cmdNowTime->isHidden())
        return { Announcer::Outcome::Busy, {} };
    return speak(source, cmdNowTime, [this] { gatherTimeNow(); });
}

void frmTAVI::cmdAlarmTime_Click()
{
    speak(Announcer::Source::AlarmTime, cmdAlarmTime, [this] {
        KeepFolder kept(m_voice);
        PickRandomVoice();
        mmctlWavFile.Wait = false;
        mmctlWavFile.Notify = true;
        // "19:30" or "7:30" (hours 0 to 23, two-digit minutes). Any other text ("Text1", an
        // empty box, "7:3", "25:00", seconds typed as well) is no time of day: nothing is
        // spoken, and the time fields, clip paths and type code keep their last values.
        const QString timeText = FormatClockTime(txtAlarmTime->text() + u":00"_s);
        if (timeText.isEmpty())
            return;
        TimeText = timeText;
        HourText = TimeText.mid(3, 2);
        MinTen = TimeText.mid(6, 1);
        MinOne = TimeText.mid(7, 1);
        // Preset for a later replay; the grammar overwrites the ones it plays.
        const QString folder = m_voice.folder();
        WavFile1 = folder + u"\\"_s + HourText + u"h.wav"_s;
        WavFile2 = folder + u"\\"_s + MinTen + u"0.wav"_s;
        WavFile3 = folder + u"\\0"_s + MinOne + u"m.wav"_s;
        mmctlWavFile.Notify = true;
        LookUpLangType();
        SpeakByType();
    });
}

void frmTAVI::PickRandomVoice()
{
    if (!m_voice.isRandom())
        return;
    const int i = speech::RandomVoiceIndex(voiceRandom().next(), cmbLanguage->count());
    if (i >= 0)
        m_voice.setFolder(cmbLanguage->itemText(i));
}

void frmTAVI::LookUpLangType()
{
    m_voice.setTypeCode(langTypeOfFolder());
}

QString frmTAVI::langTypeOfFolder() const
{
    const int slot = voices::SlotForFolder(
        m_voice.folder(), [this](int i) { return mnuSlot[size_t(i)]->text(); });
    return slot >= 0 ? LanSet->Combo1[size_t(slot)]->currentText() : m_voice.typeCode();
}

QStringList frmTAVI::clipsAt(const QString &timeText) const
{
    // The voice Random picks is known only when it speaks.
    if (m_voice.isRandom())
        return {};
    // As the grammar will play them for the time then; a step that replays a variable is left
    // out, its clip having been decoded when it was last played.
    const speech::TimeFields fields{ timeText.mid(3, 2), timeText.mid(6, 1), timeText.mid(7, 1),
        timeText.left(2) };
    QStringList clips;
    for (const speech::ClipStep &step :
        speech::ClipsFor(grammarFor(langTypeOfFolder()).code, fields)) {
        if (!step.name.isEmpty())
            clips.append(m_voice.folder() + u'\\' + step.name);
    }
    return clips;
}

void frmTAVI::SpeakByType()
{
    // The grammar names its clips (setting WavFile1 to WavFile3 as it goes) to the announcer,
    // which plays them once it knows that every one of them can be played.
    const Grammar &grammar = grammarFor(m_voice.typeCode());
    m_gatheredVoice = m_voice.folder();
    m_gatheredCode = grammar.code.toString();
    m_gatheredTime = TimeText.mid(3, 5) + u' ' + TimeText.left(2);
    (this->*grammar.speak)();
}

Announcer::Result frmTAVI::speak(
    Announcer::Source source, QPushButton *button, const std::function<void()> &gather)
{
    if (m_announcer->isBusy())
        return { Announcer::Outcome::Busy, {} };
    // Hidden while it speaks, however the announcement ends.
    if (button)
        button->hide();
    const auto show = qScopeGuard([button] {
        if (button)
            button->show();
    });
    const Announcer::Result result = m_announcer->announce(source, m_voice.folder(), gather);
    if (result.outcome == Announcer::Outcome::Unplayable)
        tellUnplayable(result.problems);
    return result;
}

void frmTAVI::tellUnplayable(const QList<Announcer::ClipProblem> &problems)
{
    QList<app::UnplayableClip> unplayable;
    for (const Announcer::ClipProblem &p : problems) {
        const qsizetype cut = p.path.lastIndexOf(u'\\');
        const QString folder = cut < 0 ? QString() : p.path.left(cut);
        unplayable.append({ m_gatheredVoice,
            QDir::cleanPath(QDir::current().absoluteFilePath(QString(folder).replace(u'\\', u'/'))),
            m_gatheredCode, m_gatheredTime, p.path.mid(cut + 1), p.why });
    }
    m_notices->clipsUnplayable(unplayable);
}
