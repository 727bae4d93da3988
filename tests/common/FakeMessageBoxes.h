// Message boxes that tests answer: every box shown is recorded, questions take the
// queued answers (Yes when none is queued).
#pragma once

#include "clock/MessageBoxes.h"

#include <QList>
#include <QStringList>
#include <functional>

class FakeMessageBoxes final : public MessageBoxes
{
public:
    struct Shown
    {
        QString title;
        QString text;
        Icon icon = Icon::None;
        bool question = false;
    };

    void message(const QString &title, const QString &text, Icon icon) override
    {
        shown.append({ title, text, icon, false });
    }
    int16_t askYesNoCancel(const QString &title, const QString &text) override
    {
        shown.append({ title, text, Icon::None, true });
        if (onAsk)
            onAsk(title, text);
        return answers.isEmpty() ? int16_t(Yes) : answers.takeFirst();
    }

    QList<Shown> shown;
    QList<int16_t> answers;
    std::function<void(const QString &, const QString &)> onAsk;
};
