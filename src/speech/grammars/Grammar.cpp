// Dispatch from a type code to its grammar table, and the helpers the tables share.
#include "speech/grammars/Grammar.h"

#include "speech/grammars/GrammarParts.h"

using namespace Qt::StringLiterals;

namespace speech {

namespace {

struct GrammarEntry
{
    QStringView code;
    QList<ClipStep> (*clips)(const TimeFields &);
    QStringList (*clipSet)();
};

// In the dispatch order of the announcement pipeline; the first entry is also the grammar of
// every other code.
constexpr GrammarEntry grammars[] = {
    { u"Ja", clipsJa, clipSetJa },
    { u"En", clipsEn, clipSetEn },
    { u"Th", clipsTh, clipSetTh },
    { u"Da", clipsDa, clipSetDa },
    { u"It", clipsIt, clipSetIt },
    { u"Ge", clipsGe, clipSetGe },
    { u"Ta", clipsTa, clipSetTa },
    { u"Sp", clipsSp, clipSetSp },
    { u"Fr", clipsFr, clipSetFr },
    { u"Ru", clipsRu, clipSetRu },
};

const GrammarEntry &grammarOf(QStringView typeCode)
{
    for (const GrammarEntry &g : grammars) {
        if (g.code == typeCode) // exact and case-sensitive: "ja" is not "Ja"
            return g;
    }
    return grammars[0];
}

int digitValue(QStringView field)
{
    if (field.size() != 1 || field[0] < u'0' || field[0] > u'9')
        return -1;
    return field[0].unicode() - u'0';
}

} // namespace

QList<ClipStep> ClipsFor(QStringView typeCode, const TimeFields &fields)
{
    return grammarOf(typeCode).clips(fields);
}

QStringList ClipSet(QStringView typeCode)
{
    QStringList set = grammarOf(typeCode).clipSet();
    set.sort();
    return set;
}

QStringList GrammarCodes()
{
    QStringList codes;
    for (const GrammarEntry &g : grammars)
        codes.append(g.code.toString());
    return codes;
}

Minutes readMinutes(const TimeFields &fields)
{
    return { digitValue(fields.minTen), digitValue(fields.minOne) };
}

bool isTest(const TimeFields &fields)
{
    return fields.caption == u"TEST";
}

QString digit(int d)
{
    return QString(QChar(u'0' + d));
}

QStringList numberedClips(int from, int to, QStringView suffix)
{
    QStringList names;
    for (int n = from; n <= to; ++n)
        names.append(u"%1"_s.arg(n, 2, 10, QChar(u'0')).append(suffix));
    return names;
}

QStringList tensClips(int fromTen, QStringView suffix)
{
    QStringList names;
    for (int t = fromTen; t <= 5; ++t)
        names.append(digit(t).append(suffix));
    return names;
}

} // namespace speech
