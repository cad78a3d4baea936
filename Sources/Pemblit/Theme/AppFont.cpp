#include "Pemblit/Theme/AppFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>

#include <mutex>

// Outside any namespace, as the resource's init function is declared at global scope.
static void initFontResource() { Q_INIT_RESOURCE(pemblit_fonts); }

namespace Pemblit {

namespace {

// The faces are handed over where the resource keeps them: reading them by file name would copy
// almost two megabytes before the first frame, of which the font set-up reads only a few tables.
QByteArray faceData(const QResource& face)
{
    if (face.compressionAlgorithm() != QResource::NoCompression)
        return face.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(face.data()), face.size());
}

bool loadFaces()
{
    bool ok = true;
    for (const char* file : {":/fonts/DejaVuSans.ttf", ":/fonts/DejaVuSans-Bold.ttf", ":/fonts/DejaVuSansMono.ttf"}) {
        const QResource face(QString::fromLatin1(file));
        ok = face.isValid() && QFontDatabase::addApplicationFontFromData(faceData(face)) >= 0 && ok;
    }
    return ok;
}

} // namespace

bool AppFont::install()
{
    // A resource compiled into a static library must be pulled in by name.
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        initFontResource();
        loaded = loadFaces();
    });
    if (loaded && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QFont font(family());
        font.setPointSizeF(QGuiApplication::font().pointSizeF());
        QGuiApplication::setFont(font);
    }
    return loaded;
}

QString AppFont::family() { return QStringLiteral("DejaVu Sans"); }

QString AppFont::monoFamily() { return QStringLiteral("DejaVu Sans Mono"); }

} // namespace Pemblit
