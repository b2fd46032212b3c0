// Build-time tool: renders each SVG drawing of the skin to PNG at 1x and 2x.
//
//   render_art <output folder> <drawing.svg>...
//
// writes <output folder>/<name>.png at the drawing's own size and <name>@2x.png at twice
// that size, where <name> is the drawing's file name without ".svg". The @2x files sit
// beside the 1x files so QPixmap and QIcon pick them on a 200 % screen.
//
//   render_art --icon <icon theme folder> <icon name> <size>=<drawing.svg>...
//
// renders the application icon for an icon theme: each drawing at exactly <size> pixels
// square to <icon theme folder>/<size>x<size>/apps/<icon name>.png.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Renders the drawing at `size`, or at its own size times `scale` when `size` is empty, to
// `outPath`.
bool Render(const QString& svgPath, QSize size, int scale, const QString& outPath) {
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_art: %s is not a valid SVG drawing\n", qPrintable(svgPath));
        return false;
    }
    if (size.isEmpty()) size = renderer.defaultSize() * scale;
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
    // Written through a temporary file and renamed, so an interrupted build never leaves a
    // truncated PNG that a later build would take as up to date.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit()) {
        std::fprintf(stderr, "render_art: cannot write %s\n", qPrintable(outPath));
        return false;
    }
    return true;
}

bool RenderOne(const QString& svgPath, const QDir& outDir, int scale) {
    const QString name = QFileInfo(svgPath).completeBaseName() + (scale == 1 ? ".png" : "@2x.png");
    return Render(svgPath, QSize(), scale, outDir.filePath(name));
}

// The --icon mode: each argument is <size>=<drawing.svg>.
int RenderIcons(const QDir& themeDir, const QString& iconName, char** specs, int count) {
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        const QString spec = QString::fromLocal8Bit(specs[i]);
        const qsizetype eq = spec.indexOf(u'=');
        const int side = eq > 0 ? spec.left(eq).toInt() : 0;
        if (side <= 0) {
            std::fprintf(stderr, "render_art: %s is not <size>=<drawing.svg>\n", specs[i]);
            return 2;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(side);
        if (!themeDir.mkpath(folder)) {
            std::fprintf(stderr, "render_art: cannot make %s\n", qPrintable(themeDir.filePath(folder)));
            return 1;
        }
        ok = Render(spec.mid(eq + 1), QSize(side, side), 1, themeDir.filePath(folder + "/" + iconName + ".png")) && ok;
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool icons = argc > 1 && std::strcmp(argv[1], "--icon") == 0;
    if (argc < 3 || (icons && argc < 5)) {
        std::fprintf(stderr, "usage: render_art <output folder> <drawing.svg>...\n"
                             "       render_art --icon <icon theme folder> <icon name> <size>=<drawing.svg>...\n");
        return 2;
    }
    // Text in the drawings needs the font database, which needs a GUI application; the
    // offscreen platform keeps the tool independent of any display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    if (icons) return RenderIcons(QDir(QString::fromLocal8Bit(argv[2])), QString::fromLocal8Bit(argv[3]), argv + 4, argc - 4);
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
