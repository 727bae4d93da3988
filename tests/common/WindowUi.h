// The main window's controls as a test reaches them: found by their object names, as a screen
// reader or a user finds them by what they are called, looked up once per window.
#pragma once

#include "voices/SlotTable.h"
#include "window/AnalogFace.h"
#include "window/ClickableLabel.h"
#include "window/frmLanSet.h"
#include "window/frmTAVI.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <array>

// Collects pointers to a frmTAVI window's widgets, timers, menus and actions, so that a test can
// click or read them without access to the window's own members. The constructor walks the
// window's object tree once and ends the test program at the first control it cannot find. Tests
// go through ui(), which builds the set on the first call for a window and hands back the same one
// afterwards. The pointers are borrowed: the window's object tree owns what they point to.
struct WindowUi
{
    explicit WindowUi(frmTAVI &w)
    {
        // T is deduced from the member passed in, so a member's declared type is also the type
        // searched for.
        const auto find = [&w]<typename T>(T *&control, const QString &name) {
            // findChild searches the whole tree below the window and matches both name and class.
            // A control that kept its name but became another class therefore gives null, and the
            // message below reports it as absent.
            control = w.findChild<T *>(name);
            if (!control)
                qFatal("the window has no %s", qPrintable(name));
        };
        find(central, QStringLiteral("central"));
        find(lblAMPM, QStringLiteral("lblAMPM"));
        find(lblTime, QStringLiteral("lblTime"));
        find(Picture1, QStringLiteral("Picture1"));
        find(lblAlarmTime, QStringLiteral("lblAlarmTime"));
        find(cmbLanguage, QStringLiteral("cmbLanguage"));
        find(lblTimeInterval, QStringLiteral("lblTimeInterval"));
        find(lblTimeSchedule, QStringLiteral("lblTimeSchedule"));
        find(cmdNowTime, QStringLiteral("cmdNowTime"));
        find(cmbTimeInt, QStringLiteral("cmbTimeInt"));
        // The array index is the number at the end of the object name: Combo1[1] is "Combo1_1".
        find(Combo1[0], QStringLiteral("Combo1_0"));
        find(Combo1[1], QStringLiteral("Combo1_1"));
        find(fraAlarmSet, QStringLiteral("fraAlarmSet"));
        find(txtAlarmTime, QStringLiteral("txtAlarmTime"));
        find(chkAlarmOn, QStringLiteral("chkAlarmOn"));
        find(Label1, QStringLiteral("Label1"));
        find(cmdAlrmOK, QStringLiteral("cmdAlrmOK"));
        find(cmdAlarmCancel, QStringLiteral("cmdAlarmCancel"));
        find(cmdAlarmTime, QStringLiteral("cmdAlarmTime"));
        find(cmdAlarmStop, QStringLiteral("cmdAlarmStop"));
        find(cmdStopTest, QStringLiteral("cmdStopTest"));
        find(cmdAlarmTest, QStringLiteral("cmdAlarmTest"));
        find(cmdTest, QStringLiteral("cmdTest"));
        find(cmdOpen, QStringLiteral("cmdOpen"));
        find(Timer2, QStringLiteral("Timer2"));
        find(tmrAlarmInt, QStringLiteral("tmrAlarmInt"));
        find(tmrTest, QStringLiteral("tmrTest"));
        // Found by its class alone, so its object name does not matter here.
        LanSet = w.findChild<frmLanSet *>();
        if (!LanSet)
            qFatal("the window has no Language Setting dialog");
        // A submenu is looked up as a QMenu and a single entry as a QAction. Turning one into the
        // other in the window means changing the member's type here too.
        find(mnuFile, QStringLiteral("mnuFile"));
        find(mnuLangSet, QStringLiteral("mnuLangSet"));
        find(mnuSaveSet, QStringLiteral("mnuSaveSet"));
        find(mnuInfo, QStringLiteral("mnuInfo"));
        find(mnuEndSaveSet, QStringLiteral("mnuEndSaveSet"));
        find(mnuEnd, QStringLiteral("mnuEnd"));
        find(mnuLanguage, QStringLiteral("mnuLanguage"));
        // Entry i takes its name from voices::Slots[i], so mnuSlot keeps the order of that table.
        // The length is passed along with the data, so the name need not end in a null character.
        for (size_t i = 0; i < mnuSlot.size(); ++i)
            find(mnuSlot[i],
                QString::fromLatin1(
                    voices::Slots[i].menuName.data(), qsizetype(voices::Slots[i].menuName.size())));
        find(mnuSeparation2, QStringLiteral("mnuSeparation2"));
        find(mnuUser00, QStringLiteral("mnuUser00"));
        find(mnuSetting, QStringLiteral("mnuSetting"));
        find(mnuTimeAnounce, QStringLiteral("mnuTimeAnounce"));
        find(mnuNothing, QStringLiteral("mnuNothing"));
        find(mnu0Min, QStringLiteral("mnu0Min"));
        find(mnu1Min, QStringLiteral("mnu1Min"));
        find(mnu2Min, QStringLiteral("mnu2Min"));
        find(mnu5Min, QStringLiteral("mnu5Min"));
        find(mnu10Min, QStringLiteral("mnu10Min"));
        find(mnu15Min, QStringLiteral("mnu15Min"));
        find(mnu30Min, QStringLiteral("mnu30Min"));
        find(mnuAlamSet, QStringLiteral("mnuAlamSet"));
        find(mnuAlarmOn, QStringLiteral("mnuAlarmOn"));
        find(mnuAlarmTime, QStringLiteral("mnuAlarmTime"));
        find(mnuAlarms, QStringLiteral("mnuAlarms"));
        find(mnuTest, QStringLiteral("mnuTest"));
        find(mnuHour, QStringLiteral("mnuHour"));
        find(mnuHourCont, QStringLiteral("mnuHourCont"));
        find(mnuMin, QStringLiteral("mnuMin"));
        find(mnuMinCont, QStringLiteral("mnuMinCont"));
        find(mnuType, QStringLiteral("mnuType"));
        find(mnuAnalog, QStringLiteral("mnuAnalog"));
        find(mnuDigital, QStringLiteral("mnuDigital"));
    }

    // No member stays null once the constructor returns, so tests use them unchecked.
    QWidget *central = nullptr;
    ClickableLabel *lblAMPM = nullptr;
    ClickableLabel *lblTime = nullptr;
    display::AnalogFace *Picture1 = nullptr;
    ClickableLabel *lblAlarmTime = nullptr;
    QComboBox *cmbLanguage = nullptr;
    ClickableLabel *lblTimeInterval = nullptr;
    ClickableLabel *lblTimeSchedule = nullptr;
    QPushButton *cmdNowTime = nullptr;
    QComboBox *cmbTimeInt = nullptr;
    std::array<QComboBox *, 2> Combo1{};
    QGroupBox *fraAlarmSet = nullptr;
    QLineEdit *txtAlarmTime = nullptr;
    QCheckBox *chkAlarmOn = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *cmdAlrmOK = nullptr;
    QPushButton *cmdAlarmCancel = nullptr;
    QPushButton *cmdAlarmTime = nullptr;
    QPushButton *cmdAlarmStop = nullptr;
    QPushButton *cmdStopTest = nullptr;
    QPushButton *cmdAlarmTest = nullptr;
    QPushButton *cmdTest = nullptr;
    QPushButton *cmdOpen = nullptr;
    QTimer *Timer2 = nullptr;
    QTimer *tmrAlarmInt = nullptr;
    QTimer *tmrTest = nullptr;
    frmLanSet *LanSet = nullptr;
    QMenu *mnuFile = nullptr;
    QAction *mnuLangSet = nullptr;
    QAction *mnuSaveSet = nullptr;
    QAction *mnuInfo = nullptr;
    QAction *mnuEndSaveSet = nullptr;
    QAction *mnuEnd = nullptr;
    QMenu *mnuLanguage = nullptr;
    // Sized by voices::SlotCount, which also bounds the lookup loop; the slot table needs at least
    // that many rows.
    std::array<QAction *, voices::SlotCount> mnuSlot{};
    QAction *mnuSeparation2 = nullptr;
    QAction *mnuUser00 = nullptr;
    QMenu *mnuSetting = nullptr;
    QMenu *mnuTimeAnounce = nullptr;
    QAction *mnuNothing = nullptr;
    QAction *mnu0Min = nullptr;
    QAction *mnu1Min = nullptr;
    QAction *mnu2Min = nullptr;
    QAction *mnu5Min = nullptr;
    QAction *mnu10Min = nullptr;
    QAction *mnu15Min = nullptr;
    QAction *mnu30Min = nullptr;
    QMenu *mnuAlamSet = nullptr;
    QAction *mnuAlarmOn = nullptr;
    QAction *mnuAlarmTime = nullptr;
    QAction *mnuAlarms = nullptr;
    QMenu *mnuTest = nullptr;
    QAction *mnuHour = nullptr;
    QAction *mnuHourCont = nullptr;
    QAction *mnuMin = nullptr;
    QAction *mnuMinCont = nullptr;
    QMenu *mnuType = nullptr;
    QAction *mnuAnalog = nullptr;
    QAction *mnuDigital = nullptr;
};

// The controls of w; the lookup is kept with the window and goes with it.
inline const WindowUi &ui(const frmTAVI &window)
{
    // Keeping the lookup adds a child to the window, which a const reference does not allow. The
    // window object itself must not be declared const.
    auto &w = const_cast<frmTAVI &>(window);
    // Being a QObject lets the window own the lookup and delete it with its other children.
    struct Kept : QObject
    {
        explicit Kept(frmTAVI &w)
            : QObject(&w)
            , controls(w)
        {
            // This name is how later calls recognise the kept lookup.
            setObjectName(QStringLiteral("testWindowUi"));
        }
        WindowUi controls;
    };
    // Searched as a plain QObject because Kept has no Q_OBJECT macro, so findChild could not tell
    // it by class. Only direct children count, since Kept is parented to the window itself.
    QObject *found
        = w.findChild<QObject *>(QStringLiteral("testWindowUi"), Qt::FindDirectChildrenOnly);
    // The cast relies on the name alone: no other direct child of the window may be called
    // "testWindowUi".
    auto *kept = found ? static_cast<Kept *>(found) : new Kept(w);
    // The reference lasts as long as the window. Controls replaced after the first call are not
    // looked up again.
    return kept->controls;
}
