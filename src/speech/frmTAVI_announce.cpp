// The announcement pipeline: the two Time buttons, random voice, type lookup, dispatch.
#include "app/frmTAVI.h"

#include "app/Notices.h"
#include "speech/RandomVoice.h"
#include "speech/SoundOutput.h"
#include "speech/grammars/Grammar.h"
#include "voices/LookupOrder.h"
#include "voices/frmLanSet.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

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

// Holds one announcement: Folder as it was is put back, and the button that started it is
// shown again, however the announcement ends.
class Announcement
{
public:
    explicit Announcement(frmTAVI &w)
        : m_w(w)
        , m_folder(w.Folder)
    {
    }
    ~Announcement()
    {
        m_w.Folder = m_folder;
        if (m_button)
            m_button->show();
    }
    Announcement(const Announcement &) = delete;
    Announcement &operator=(const Announcement &) = delete;

    void hideWhilePlaying(QPushButton *button)
    {
        m_button = button;
        m_button->hide();
    }

private:
    frmTAVI &m_w;
    const QString m_folder;
    QPushButton *m_button = nullptr;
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
    Announcement announcement(*this);
    PickRandomVoice();
    announcement.hideWhilePlaying(cmdNowTime);
    mmctlWavFile.Wait = false;
    TimeText = FormatClockTime(currentTimeText());
    HourText = TimeText.mid(3, 2);
    MinTen = TimeText.mid(6, 1);
    MinOne = TimeText.mid(7, 1);
    mmctlWavFile.Notify = true;
    LookUpLangType();
    SpeakByType();
}

void frmTAVI::cmdAlarmTime_Click()
{
    Announcement announcement(*this);
    PickRandomVoice();
    announcement.hideWhilePlaying(cmdAlarmTime);
    mmctlWavFile.Wait = false;
    mmctlWavFile.Notify = true;
    // "19:30" or "7:30" (hours 0 to 23, two-digit minutes). Any other text ("Text1", an
    // empty box, "7:3", "25:00", seconds typed as well) is no time of day: nothing is
    // spoken, and the time fields, clip paths and LangType keep their last values.
    const QString timeText = FormatClockTime(txtAlarmTime->text() + u":00"_s);
    if (timeText.isEmpty())
        return;
    TimeText = timeText;
    HourText = TimeText.mid(3, 2);
    MinTen = TimeText.mid(6, 1);
    MinOne = TimeText.mid(7, 1);
    // Preset for a later replay; the grammar overwrites the ones it plays.
    WavFile1 = Folder + u"\\"_s + HourText + u"h.wav"_s;
    WavFile2 = Folder + u"\\"_s + MinTen + u"0.wav"_s;
    WavFile3 = Folder + u"\\0"_s + MinOne + u"m.wav"_s;
    mmctlWavFile.Notify = true;
    LookUpLangType();
    SpeakByType();
}

void frmTAVI::PickRandomVoice()
{
    if (Folder != u"Random")
        return;
    const int i = speech::RandomVoiceIndex(voiceRandom().next(), cmbLanguage->count());
    if (i >= 0)
        Folder = cmbLanguage->itemText(i);
}

void frmTAVI::LookUpLangType()
{
    LangType = langTypeOfFolder();
}

QString frmTAVI::langTypeOfFolder() const
{
    const int slot
        = voices::SlotForFolder(Folder, [this](int i) { return mnuSlot[size_t(i)]->text(); });
    return slot >= 0 ? LanSet->Combo1[size_t(slot)]->currentText() : LangType;
}

QStringList frmTAVI::clipsAt(const QString &timeText) const
{
    // The voice Random picks is known only when it speaks.
    if (Folder == u"Random")
        return {};
    // As the grammar will play them for the time then; a step that replays a variable is left
    // out, its clip having been decoded when it was last played.
    const speech::TimeFields fields{ timeText.mid(3, 2), timeText.mid(6, 1), timeText.mid(7, 1),
        timeText.left(2) };
    QStringList clips;
    for (const speech::ClipStep &step :
        speech::ClipsFor(grammarFor(langTypeOfFolder()).code, fields)) {
        if (!step.name.isEmpty())
            clips.append(Folder + u'\\' + step.name);
    }
    return clips;
}

void frmTAVI::SpeakByType()
{
    const Grammar *grammar = &grammarFor(LangType);

    // A wrong time is worse than none: the grammar first names its clips (setting WavFile1 to
    // WavFile3 as it goes), and they are played only when every one of them can be.
    QStringList clips;
    m_gathering = &clips;
    (this->*grammar->speak)();
    m_gathering = nullptr;

    QList<app::UnplayableClip> unplayable;
    for (const QString &clip : std::as_const(clips)) {
        QString why;
        if (m_sound.check(clip, &why))
            continue;
        const qsizetype cut = clip.lastIndexOf(u'\\');
        const QString folder = cut < 0 ? QString() : clip.left(cut);
        unplayable.append({ Folder,
            QDir::cleanPath(QDir::current().absoluteFilePath(QString(folder).replace(u'\\', u'/'))),
            grammar->code.toString(), TimeText.mid(3, 5) + u' ' + TimeText.left(2),
            clip.mid(cut + 1), why.isEmpty() ? u"cannot be played"_s : why });
    }
    if (!unplayable.isEmpty()) {
        m_notices->clipsUnplayable(unplayable);
        return;
    }
    for (const QString &clip : std::as_const(clips))
        PlayWav(clip);
}

void frmTAVI::announce(AnnouncementGate::Kind kind)
{
    QString lead;
    if (m_gate && !m_gate->begin(kind, Folder, &lead))
        return;
    if (!lead.isEmpty())
        PlayWav(lead);
    cmdNowTime_Click();
    if (m_gate)
        m_gate->end(kind);
}
