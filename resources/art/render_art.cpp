// Build-time tool: renders each SVG drawing of the skin to PNG at 1x and 2x.
//
//   render_art <output folder> <drawing.svg>...
//
// writes <output folder>/<name>.png at the drawing's own size and <name>@2x.png at twice
// that size, where <name> is the drawing's file name without ".svg". The @2x files sit
// beside the 1x files so QPixmap and QIcon pick them on a 200 % screen.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

namespace {

bool RenderOne(const QString& svgPath, const QDir& outDir, int scale) {
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_art: %s is not a valid SVG drawing\n", qPrintable(svgPath));
        return false;
    }
    const QSize size = renderer.defaultSize() * scale;
    if (size.isEmpty()) {
        std::fprintf(stderr, "render_art: %s has no size\n", qPrintable(svgPath));
        return false;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    const QString name = QFileInfo(svgPath).completeBaseName() + (scale == 1 ? ".png" : "@2x.png");
    // Written through a temporary file and renamed, so an interrupted build never leaves a
    // truncated PNG that a later build would take as up to date.
    QSaveFile out(outDir.filePath(name));
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit()) {
        std::fprintf(stderr, "render_art: cannot write %s\n", qPrintable(outDir.filePath(name)));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_art <output folder> <drawing.svg>...\n");
        return 2;
    }
    // Text in the drawings needs the font database, which needs a GUI application; the
    // offscreen platform keeps the tool independent of any display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const QDir outDir(QString::fromLocal8Bit(argv[1]));
    if (!outDir.mkpath(".")) {
        std::fprintf(stderr, "render_art: cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
        const QString svgPath = QString::fromLocal8Bit(argv[i]);
        ok = RenderOne(svgPath, outDir, 1) && RenderOne(svgPath, outDir, 2) && ok;
    }
    return ok ? 0 : 1;
}
