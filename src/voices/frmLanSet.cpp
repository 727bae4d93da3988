// The Language Setting dialog.
// TODO(skeleton): filled in by the voices work.
#include "voices/frmLanSet.h"

#include "app/frmTAVI.h"

#include <QCloseEvent>

frmLanSet::frmLanSet(frmTAVI &main) : QDialog(&main), m_main(main) { }

void frmLanSet::cmdOK_Click() { }
void frmLanSet::cmdCancel_Click() { }
void frmLanSet::mnuClose_Click() { }

void frmLanSet::closeEvent(QCloseEvent *event)
{
    // The ignored event leaves the window open as far as Qt is concerned, so hide() alone takes it
    // off the screen and the next show() finds the same rows.
    event->ignore();
    hide();
}
