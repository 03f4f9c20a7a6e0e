// quillory_icons OUTPUT-FOLDER SVG...: writes NAME.ico for every NAME.svg, each holding the
// icon at the sizes Windows and Qt pick from at 100% to 400% scaling.
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {
// The sizes of a toolbar or menu icon (16 to 32 pixels at 100%) and of a window icon; the
// program's own icon also has Explorer's largest view.
const QList<int> kSizes = {16, 20, 24, 32, 40, 48, 64};
const QList<int> kProgramSizes = kSizes + QList<int>{96, 128, 256};

QImage render(QSvgRenderer& svg, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// One icon image as Windows stores it: a bitmap header, the BGRA rows bottom-up, then the
// transparency mask (a set bit where nothing is drawn), rows padded to four bytes.
QByteArray bitmapEntry(const QImage& image) {
    const int size = image.width();
    const int maskStride = ((size + 31) / 32) * 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(40) << qint32(size) << qint32(2 * size) << quint16(1) << quint16(32)
        << quint32(0) << quint32(size * size * 4 + maskStride * size) << qint32(0) << qint32(0)
        << quint32(0) << quint32(0);
    for (int y = size - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x)
            out << quint8(qBlue(row[x])) << quint8(qGreen(row[x])) << quint8(qRed(row[x]))
                << quint8(qAlpha(row[x]));
    }
    for (int y = size - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray mask(maskStride, '\0');
        for (int x = 0; x < size; ++x)
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        out.writeRawData(mask.constData(), int(mask.size()));
    }
    return bytes;
}

QByteArray iconFile(QSvgRenderer& svg, const QList<int>& sizes) {
    QList<QByteArray> entries;
    for (int size : sizes)
        entries.append(bitmapEntry(render(svg, size)));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(entries.size());
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        const quint8 side = sizes[i] >= 256 ? 0 : quint8(sizes[i]);
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(entries[i].size()) << offset;
        offset += quint32(entries[i].size());
    }
    for (const QByteArray& entry : entries)
        out.writeRawData(entry.constData(), int(entry.size()));
    return bytes;
}
} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: quillory_icons OUTPUT-FOLDER SVG...\n");
        return 2;
    }
    for (const QString& source : arguments.mid(2)) {
        QSvgRenderer svg(source);
        if (!svg.isValid()) {
            std::fprintf(stderr, "%s: not an SVG image\n", qPrintable(source));
            return 1;
        }
        const QString name = QFileInfo(source).completeBaseName();
        QFile target(arguments[1] + QLatin1Char('/') + name + QStringLiteral(".ico"));
        const QByteArray bytes =
            iconFile(svg, name == QLatin1String("quillory") ? kProgramSizes : kSizes);
        if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() ||
            !target.flush()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(target.fileName()),
                         qPrintable(target.errorString()));
            return 1;
        }
    }
    return 0;
}
