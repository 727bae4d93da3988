// A label that reports a click, as the clock's labels with a Click action need. Once made
// activatable it also takes the keyboard focus and reports Space or Enter as a click, so the
// action has a keyboard path, and it draws a focus frame.
#pragma once

#include <QLabel>
#include <functional>

class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    // The caption is shown as plain text, whatever it holds (it may come from the settings
    // file or a typed alarm time).
    explicit ClickableLabel(const QString &caption, QWidget *parent = nullptr);
    void setActivatable(bool on);
    bool isActivatable() const { return m_activatable; }
    // What a screen reader reads as the label's name, asked when it reads it: the accessible
    // name, else the caption; a name source replaces both (the time with its AM/PM).
    void setNameSource(std::function<QString()> source);
    QString spokenName() const;

public slots:
    // The label's action, as a click runs it.
    void click() { emit clicked(); }

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect captionRect(int flags) const;

    bool m_activatable = false;
    std::function<QString()> m_nameSource;
};
