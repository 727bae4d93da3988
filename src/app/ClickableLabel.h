// A label that reports a click, as the clock's labels with a Click action need. Once made
// activatable it also takes the keyboard focus and reports Space or Enter as a click, so the
// action has a keyboard path, and it draws a focus frame.
#pragma once

#include <QLabel>

class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setActivatable(bool on);
    bool isActivatable() const { return m_activatable; }

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_activatable = false;
};
