#include "platform/uppercase.h"

#include <QLocale>

QString upperCaseCharwise(QStringView text) {
    QString upper(text.size(), Qt::Uninitialized);
    QChar* out = upper.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            const char16_t u = c.unicode();
            out[i] = QChar(u >= 'a' && u <= 'z' ? u - 0x20 : u);
        } else if (c.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            const char32_t upperPoint = QChar::toUpper(QChar::surrogateToUcs4(c, text[i + 1]));
            if (QChar::requiresSurrogates(upperPoint)) {
                out[i] = QChar(QChar::highSurrogate(upperPoint));
                out[i + 1] = QChar(QChar::lowSurrogate(upperPoint));
            } else {
                out[i] = c;
                out[i + 1] = text[i + 1];
            }
            ++i;
        } else {
            const char32_t upperPoint = QChar::toUpper(char32_t(c.unicode()));
            out[i] = QChar::requiresSurrogates(upperPoint) ? c : QChar(char16_t(upperPoint));
        }
    }
    return upper;
}

QString upperCaseLinguistic(const QString& text) { return QLocale::system().toUpper(text); }
